#include "platform/shared_lock.h"

namespace vexa::platform {

SharedLock::SharedLock() : readersGone_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

SharedLock::~SharedLock() = default;

void SharedLock::LockShared() {
  CriticalSectionGuard gate(gate_);
  InterlockedIncrement(&readers_);
}

void SharedLock::UnlockShared() {
  // The decrement is a full barrier: the flag is read after the count fell,
  // and a writer raises the flag before it reads the count, so one of the two
  // sees the other.
  if (InterlockedDecrement(&readers_) == 0 && writerWaiting_ != 0) SetEvent(readersGone_.get());
}

void SharedLock::LockExclusive() {
  gate_.Enter();
  // With the gate held the count can only fall.
  InterlockedExchange(&writerWaiting_, 1);
  while (readers_ != 0) WaitForSingleObject(readersGone_.get(), INFINITE);
  InterlockedExchange(&writerWaiting_, 0);
}

void SharedLock::UnlockExclusive() { gate_.Leave(); }

}  // namespace vexa::platform
