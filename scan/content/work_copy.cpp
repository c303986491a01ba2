#include "scan/content/work_copy.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vexa::scan::content {

WorkCopy::WorkCopy(const std::uint8_t* mapped, std::size_t length, LowerExtent extent) {
  if (!mapped || length == 0) return;
  // As long as the bytes, not the largest copy: a block of 512 KiB is mapped
  // and unmapped by the heap each time, which serializes the scanning threads.
  const std::size_t copied = std::min(length, kWorkCopySize);
  buffer_.reset(new (std::nothrow) char[copied]);
  if (!buffer_) return;
  length_ = copied;
  std::memcpy(buffer_.get(), mapped, length_);
  if (length_ == kWorkCopySize) buffer_[kWorkCopySize - 1] = '\0';

  char* const end = buffer_.get() + length_;
  for (char* p = buffer_.get(); p != end; ++p) {
    if (*p == '\0' && extent == LowerExtent::kToFirstZeroByte) break;
    *p = LowerAscii(*p);
  }
}

}  // namespace vexa::scan::content
