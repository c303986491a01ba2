// What the running scan or check has done so far, written by its threads
// and read by the window's timer a few times a second: the window never
// waits for the work, and the work never waits for the window.
#ifndef VEXA_TOOLS_VEXADESK_PROGRESS_RECORD_H
#define VEXA_TOOLS_VEXADESK_PROGRESS_RECORD_H

#include <windows.h>

#include <string>

#include "platform/critical_section.h"

namespace vexa::vexadesk {

class ProgressRecord {
 public:
  void Reset() {
    InterlockedExchange(&examined_, 0);
    InterlockedExchange(&found_, 0);
    InterlockedExchange(&errors_, 0);
    InterlockedExchange(&links_, 0);
    SetCurrent({});
  }
  void CountExamined() { InterlockedIncrement(&examined_); }
  void CountFound() { InterlockedIncrement(&found_); }
  void CountError() { InterlockedIncrement(&errors_); }
  void CountSkippedLink() { InterlockedIncrement(&links_); }
  long Examined() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&examined_), 0, 0); }
  long Found() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&found_), 0, 0); }
  long Errors() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&errors_), 0, 0); }
  long SkippedLinks() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&links_), 0, 0); }

  void SetCurrent(std::string utf8) {
    platform::CriticalSectionGuard hold(lock_);
    current_ = std::move(utf8);
  }
  std::string Current() {
    platform::CriticalSectionGuard hold(lock_);
    return current_;
  }

 private:
  volatile LONG examined_ = 0;
  volatile LONG found_ = 0;
  volatile LONG errors_ = 0;
  volatile LONG links_ = 0;  // symbolic links met in folders and not followed
  platform::CriticalSection lock_;
  std::string current_;  // UTF-8: what is being examined
};

}  // namespace vexa::vexadesk

#endif
