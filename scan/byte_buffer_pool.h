// Buffers for file bytes, reused rather than allocated per file: a large
// block is mapped and unmapped by the heap on every allocation, and under
// Wine that serializes every thread of the process. A few buffers are kept
// in lock-free slots; a thread takes one by exchanging its slot for null and
// gives it back into any empty slot. More scans at once than slots get
// buffers of their own, freed when they are done.
#ifndef VEXA_SCAN_BYTE_BUFFER_POOL_H
#define VEXA_SCAN_BYTE_BUFFER_POOL_H

#include <cstdint>

namespace vexa::scan {

constexpr std::uint32_t kPooledBufferBytes = 524288;

class PooledBuffer {
 public:
  // Takes a kept buffer or allocates one; Data() is null when memory ran out.
  PooledBuffer();
  ~PooledBuffer();
  PooledBuffer(const PooledBuffer&) = delete;
  PooledBuffer& operator=(const PooledBuffer&) = delete;

  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_;
};

// Frees the kept buffers (the module's unload).
void ReleasePooledBuffers();

}  // namespace vexa::scan

#endif
