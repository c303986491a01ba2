#include "platform/shared_lock.h"

namespace vexa::platform {

SharedLock::SharedLock() : noReaders_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {
  InitializeCriticalSection(&gate_);
  InitializeCriticalSection(&count_);
}

SharedLock::~SharedLock() {
  DeleteCriticalSection(&count_);
  DeleteCriticalSection(&gate_);
}

void SharedLock::LockShared() {
  EnterCriticalSection(&gate_);
  EnterCriticalSection(&count_);
  if (++readers_ == 1) ResetEvent(noReaders_.get());
  LeaveCriticalSection(&count_);
  LeaveCriticalSection(&gate_);
}

void SharedLock::UnlockShared() {
  EnterCriticalSection(&count_);
  if (--readers_ == 0) SetEvent(noReaders_.get());
  LeaveCriticalSection(&count_);
}

void SharedLock::LockExclusive() {
  EnterCriticalSection(&gate_);
  // With the gate held the count can only fall; the event is set at zero.
  WaitForSingleObject(noReaders_.get(), INFINITE);
}

void SharedLock::UnlockExclusive() { LeaveCriticalSection(&gate_); }

}  // namespace vexa::platform
