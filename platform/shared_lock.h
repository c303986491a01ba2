// A reader-writer lock built from what every targeted Windows has (critical
// sections, interlocked increments and exchanges, an auto-reset event;
// Windows 9x has no SRWLOCK and no condition variables).
//
// Every scan takes the lock shared, so the reader's way in and out stays in
// user mode: a reader passes the gate (an uncontended critical section costs
// no kernel call) and counts itself in and out with interlocked operations.
// A writer holds the gate for its whole turn, so no new reader gets in, raises
// its waiting flag and waits until the count is zero. The last reader out
// sets the event only when that flag is up; the writer re-tests the count
// after every wake, so a signal left over from an earlier turn costs one
// extra loop and nothing more. Only zero against non-zero results of the
// interlocked calls are used (all that Windows 95 promises). Not recursive:
// a thread holding it shared must not ask for it exclusively.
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
  volatile LONG readers_ = 0;        // changes only by interlocked calls
  volatile LONG writerWaiting_ = 0;  // set and cleared by the gate's holder
  UniqueKernelHandle readersGone_;   // auto-reset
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
