#include "scan/byte_buffer_pool.h"

#include <windows.h>

#include <new>

namespace vexa::scan {
namespace {

// As many as threads that scan at once in a busy host; each slot is empty
// (null) or holds one buffer that no scan uses.
constexpr int kSlots = 8;
void* volatile g_slots[kSlots];

std::uint8_t* TakeKept() {
  for (void* volatile& slot : g_slots) {
    if (void* kept = InterlockedExchangePointer(&slot, nullptr)) return static_cast<std::uint8_t*>(kept);
  }
  return nullptr;
}

bool Keep(std::uint8_t* buffer) {
  for (void* volatile& slot : g_slots) {
    if (!InterlockedCompareExchangePointer(&slot, buffer, nullptr)) return true;
  }
  return false;
}

}  // namespace

PooledBuffer::PooledBuffer() : data_(TakeKept()) {
  if (!data_) data_ = new (std::nothrow) std::uint8_t[kPooledBufferBytes];
}

PooledBuffer::~PooledBuffer() {
  if (data_ && !Keep(data_)) delete[] data_;
}

void ReleasePooledBuffers() {
  while (std::uint8_t* kept = TakeKept()) delete[] kept;
}

}  // namespace vexa::scan
