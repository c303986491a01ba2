#include "tools/host/interrupt.h"

#include "platform/unique_handle.h"

namespace vexa::host {

namespace {

platform::UniqueKernelHandle& EventSlot() {
  static platform::UniqueKernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  return event;
}

volatile LONG presses = 0;
// Read per file: a flag costs nothing, a wait on the event is a round trip
// to the wineserver under Wine.
volatile LONG requested = 0;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  if (InterlockedIncrement(&presses) > 1) return FALSE;  // the default handler ends the process
  InterlockedExchange(&requested, 1);
  SetEvent(InterruptEvent());
  return TRUE;
}

}  // namespace

void InstallInterruptHandler() {
  InterruptEvent();  // made before the handler can run
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

HANDLE InterruptEvent() { return EventSlot().get(); }

bool InterruptRequested() { return InterlockedCompareExchange(&requested, 0, 0) != 0; }

void RequestInterrupt() {
  InterlockedExchange(&requested, 1);
  SetEvent(InterruptEvent());
}

void ClearInterrupt() {
  ResetEvent(InterruptEvent());
  InterlockedExchange(&requested, 0);
  InterlockedExchange(&presses, 0);
}

}  // namespace vexa::host
