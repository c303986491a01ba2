// The messages that the work threads post to the main window. A payload
// travels as an owning pointer in lParam: the window takes it over and
// frees it; when the post fails, the sender frees it again.
#ifndef VEXA_TOOLS_VEXADESK_DESK_MESSAGES_H
#define VEXA_TOOLS_VEXADESK_DESK_MESSAGES_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/host/host_output.h"

namespace vexa::vexadesk {

enum : UINT {
  kEngineReady = WM_APP + 1,  // lParam EngineReady*
  kFindingsWaiting,           // the findings inbox holds some (inbox.h)
  kScanEnded,                 // lParam JobEnd*
  kCheckEnded,                // from the engine's check thread; no payload
  kRepairsWaiting,            // the repairs inbox holds outcomes
  kRepairsEnded,              // lParam JobEnd*
  kUndone,                    // sent by the history window: lParam const std::string* (the entry's "what")
  kIsBusy,                    // sent by the history window: answers 1 while a task runs
};

// One repair's outcome, for the finding at `index`.
struct RepairOutcome {
  std::size_t index;
  host::RepairReport report;
};

// The end of a scan or of the repairs.
struct JobEnd {
  bool stopped = false;
  std::vector<std::wstring> messages;  // what the user must read
};

template <typename T>
void PostOwned(HWND window, UINT message, WPARAM w, std::unique_ptr<T> payload) {
  if (PostMessageW(window, message, w, reinterpret_cast<LPARAM>(payload.get()))) payload.release();
}

template <typename T>
std::unique_ptr<T> TakeOwned(LPARAM l) {
  return std::unique_ptr<T>(reinterpret_cast<T*>(l));
}

}  // namespace vexa::vexadesk

#endif
