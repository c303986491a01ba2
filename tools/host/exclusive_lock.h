// Holds an SRW lock exclusively for a scope. SRW locks and condition
// variables wait in user mode (futexes under Wine): no round trip to the
// wineserver per file. Vista and later, as vexascan needs.
#ifndef VEXA_TOOLS_HOST_EXCLUSIVE_LOCK_H
#define VEXA_TOOLS_HOST_EXCLUSIVE_LOCK_H

#include <windows.h>

namespace vexa::host {

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& lock_;
};

}  // namespace vexa::host

#endif
