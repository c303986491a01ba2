// The system-check runner: one worker thread per engine object, ended early
// through a manual-reset stop event.
//
// Thread handle hand-over: StartCheck stores the worker's handle in
// workerThread_. The worker, after OnCheckComplete, moves it to endedWorker_
// under the lock; from then on StopCheck answers E_FAIL and StartCheck starts
// at once. StopCheck never waits on a slot's handle: it waits on a duplicate
// of its own, so whoever closes the slot cannot pull the handle from under a
// waiter. The ended worker's handle is closed by whoever comes next
// (StopCheck after its wait, StartCheck, ShutdownCheck), each of them after
// the thread has fully ended.
//
// Lifetime: the worker holds no reference on the engine. A last Release on
// any other thread runs the destructor, which calls ShutdownCheck first: it
// stops the worker and waits until its thread has ended. A last Release on
// the worker itself (a sink that lets go inside an event) cannot wait for its
// own thread: the object is orphaned to the worker instead, which stops the
// check as StopCheck would and frees the object once the check has ended.
// The worker holds a reference of its own on the DLL and leaves through
// FreeLibraryAndExitThread, so the code it still runs after the object (and
// its module lock) is gone stays mapped.
#include <utility>

#include "checks/check_program.h"
#include "engine/event_sink.h"
#include "engine/module.h"
#include "engine/scan_kernel.h"
#include "platform/unique_handle.h"

namespace vexa::engine {

using platform::UniqueKernelHandle;

using RunnerGuard = platform::CriticalSectionGuard;

namespace {

// Every kind of input, posted, sent, timer, paint and hot-key message.
constexpr DWORD kWakeOnAnyMessage = 0xFF;
constexpr DWORD kWorkerWaitSlice = 6000;  // milliseconds

bool StillActive(HANDLE thread) {
  DWORD code = 0;
  return GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
}

void DispatchQueuedMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Waits for the worker with no overall limit while the calling thread's
// windows stay responsive (a sink may SendMessage to them from the worker).
void WaitForWorkerDispatchingMessages(HANDLE thread) {
  for (;;) {
    const DWORD result =
        MsgWaitForMultipleObjects(1, &thread, FALSE, kWorkerWaitSlice, kWakeOnAnyMessage);
    if (result == WAIT_OBJECT_0) return;
    if (result == WAIT_TIMEOUT) continue;
    if (!StillActive(thread)) return;
    if (result == WAIT_OBJECT_0 + 1) {
      DispatchQueuedMessages();
    } else {
      Sleep(1);  // a failed wait on a live thread: try again rather than spin
    }
  }
}

UniqueKernelHandle DuplicateForWaiting(HANDLE thread) {
  HANDLE copy = nullptr;
  const HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, thread, self, &copy, SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0)) {
    return UniqueKernelHandle();
  }
  return UniqueKernelHandle(copy);
}

HRESULT FailureFromLastError() {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CScanKernel::StartCheck(long mode) {
  bool running;
  {
    RunnerGuard guard(runnerLock_);
    running = workerThread_ != nullptr;
  }
  if (running) StopCheck();

  RunnerGuard guard(runnerLock_);
  // Still running: the stop came from the worker itself (an event handler),
  // or another thread started a check meanwhile.
  if (workerThread_) return E_PENDING;
  CloseEndedCheckLocked();
  mode_ = mode;
  ++checkSerial_;
  stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A check that could not be stopped is not started. A start that failed
  // says so: a host told S_OK would wait for an OnCheckComplete that never comes.
  if (!stopEvent_) return FailureFromLastError();
  platform::UniqueModule pin(PinModule());
  if (!pin) return FailureFromLastError();
  workerModule_ = pin.get();
  DWORD threadId = 0;
  UniqueKernelHandle thread(CreateThread(nullptr, 0, CheckThreadProc, this, 0, &threadId));
  if (!thread) return FailureFromLastError();
  pin.release();  // the worker frees it
  workerThread_ = thread.release();
  workerThreadId_ = threadId;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CScanKernel::StopCheck() {
  UniqueKernelHandle waitable;
  DWORD serial;
  bool active;
  {
    RunnerGuard guard(runnerLock_);
    if (!workerThread_) return E_FAIL;
    active = StillActive(workerThread_);
    if (active) SetEvent(stopEvent_);
    // Called from an event on the worker: it cannot wait for itself; the
    // check ends at its next stop test and the worker cleans up.
    if (workerThreadId_ == GetCurrentThreadId()) return S_OK;
    serial = checkSerial_;
    waitable = DuplicateForWaiting(workerThread_);
  }
  if (active) {
    Sleep(0);
    if (waitable) {
      WaitForWorkerDispatchingMessages(waitable.get());
    } else {
      // No handle of our own to wait on: watch for the worker's hand-over.
      for (;;) {
        {
          RunnerGuard guard(runnerLock_);
          if (checkSerial_ != serial || !workerThread_) break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, kWakeOnAnyMessage);
        DispatchQueuedMessages();
      }
    }
  }
  RunnerGuard guard(runnerLock_);
  // A newer check began while we waited: its handles are not ours to close.
  if (checkSerial_ != serial) return S_OK;
  UniqueKernelHandle vanished(std::exchange(workerThread_, nullptr));  // ended without handing over
  workerThreadId_ = 0;
  CloseEndedCheckLocked();
  return S_OK;
}

void CScanKernel::ShutdownCheck() {
  StopCheck();
  RunnerGuard guard(runnerLock_);
  // Still recorded only on the worker itself, which frees an orphaned object
  // after it has handed over; never here.
  if (workerThread_) return;
  CloseEndedCheckLocked();
}

// Joins the worker that ended by itself (it only returns after handing over,
// so this wait is short and never needs the lock) and closes what the ended
// check left open.
void CScanKernel::CloseEndedCheckLocked() {
  UniqueKernelHandle ended(std::exchange(endedWorker_, nullptr));
  if (ended) WaitForSingleObject(ended.get(), INFINITE);
  UniqueKernelHandle stopEvent(std::exchange(stopEvent_, nullptr));
}

bool CScanKernel::StopRequested() const { return checks::StopSignalled(stopEvent_); }

DWORD WINAPI CScanKernel::CheckThreadProc(void* engine) {
  auto* kernel = static_cast<CScanKernel*>(engine);
  HMODULE module;
  {
    // StartCheck stored it before the thread began and holds the lock meanwhile.
    RunnerGuard guard(kernel->runnerLock_);
    module = kernel->workerModule_;
  }
  DWORD result = 0;
  try {
    result = kernel->RunCheck();
  } catch (...) {
    // Out of memory inside a step: the program ends early, the host still
    // hears that the check is over.
  }
  if (result == 0) SendCheckComplete();
  if (kernel->HandOverWorker()) delete kernel;
  FreeLibraryAndExitThread(module, result);
  return result;
}

DWORD CScanKernel::RunCheck() {
  const checks::CheckProgram* program = checks::FindCheckProgram(mode_);
  if (!program) return 0;
  checks::CheckContext context{this, static_cast<IFileScan*>(this), stopEvent_};
  checks::RunCheckProgram(*program, context);
  return 0;
}

// The worker's last touch of the engine: from here on the engine is idle.
// True when the object was orphaned to the worker, which then frees it:
// nobody will join this worker, so it closes its own handle and stop event.
bool CScanKernel::HandOverWorker() {
  RunnerGuard guard(runnerLock_);
  if (workerThreadId_ != GetCurrentThreadId()) return false;
  UniqueKernelHandle previous(std::exchange(endedWorker_, std::exchange(workerThread_, nullptr)));
  workerThreadId_ = 0;
  if (!orphaned_) return false;
  UniqueKernelHandle own(std::exchange(endedWorker_, nullptr));
  UniqueKernelHandle stopEvent(std::exchange(stopEvent_, nullptr));
  return true;
}

// The last reference went on the worker's own thread, inside an event: stop
// the check as StopCheck would and leave the object to the worker.
bool CScanKernel::OrphanToWorker() {
  RunnerGuard guard(runnerLock_);
  if (!workerThread_ || workerThreadId_ != GetCurrentThreadId()) return false;
  orphaned_ = true;
  SetEvent(stopEvent_);
  return true;
}

}  // namespace vexa::engine
