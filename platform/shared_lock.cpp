#include "platform/shared_lock.h"

namespace vexa::platform {

SharedLock::SharedLock() : noReaders_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}

SharedLock::~SharedLock() = default;

void SharedLock::LockShared() {
  CriticalSectionGuard gate(gate_);
  CriticalSectionGuard count(count_);
  if (++readers_ == 1) ResetEvent(noReaders_.get());
}

void SharedLock::UnlockShared() {
  CriticalSectionGuard count(count_);
  if (--readers_ == 0) SetEvent(noReaders_.get());
}

void SharedLock::LockExclusive() {
  gate_.Enter();
  // With the gate held the count can only fall; the event is set at zero.
  WaitForSingleObject(noReaders_.get(), INFINITE);
}

void SharedLock::UnlockExclusive() { gate_.Leave(); }

}  // namespace vexa::platform
