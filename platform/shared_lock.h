// A reader-writer lock built from what every targeted Windows has (critical
// sections and a manual-reset event; Windows 9x has no SRWLOCK).
//
// A writer holds the gate for its whole turn, so no new reader gets in, and
// waits on the event until the last reader is out. Readers take the gate only
// for a moment to count themselves in. The count and the event change
// together under one small critical section, so the event is set exactly
// when no reader holds the lock. Not recursive: a thread holding it shared
// must not ask for it exclusively.
#ifndef VEXA_PLATFORM_SHARED_LOCK_H
#define VEXA_PLATFORM_SHARED_LOCK_H

#include <windows.h>

#include "platform/critical_section.h"
#include "platform/unique_handle.h"

namespace vexa::platform {

class SharedLock {
 public:
  SharedLock();
  ~SharedLock();
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

  void LockShared();
  void UnlockShared();
  void LockExclusive();
  void UnlockExclusive();

 private:
  CriticalSection gate_;
  CriticalSection count_;
  long readers_ = 0;
  UniqueKernelHandle noReaders_;
};

class SharedGuard {
 public:
  explicit SharedGuard(SharedLock& lock) : lock_(lock) { lock_.LockShared(); }
  ~SharedGuard() { lock_.UnlockShared(); }
  SharedGuard(const SharedGuard&) = delete;
  SharedGuard& operator=(const SharedGuard&) = delete;

 private:
  SharedLock& lock_;
};

class ExclusiveGuard {
 public:
  explicit ExclusiveGuard(SharedLock& lock) : lock_(lock) { lock_.LockExclusive(); }
  ~ExclusiveGuard() { lock_.UnlockExclusive(); }
  ExclusiveGuard(const ExclusiveGuard&) = delete;
  ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

 private:
  SharedLock& lock_;
};

}  // namespace vexa::platform

#endif
