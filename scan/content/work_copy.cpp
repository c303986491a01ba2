#include "scan/content/work_copy.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vexa::scan::content {

WorkCopy::WorkCopy(const std::uint8_t* mapped, std::size_t length, LowerExtent extent) {
  if (!mapped || length == 0) return;
  buffer_.reset(new (std::nothrow) char[kWorkCopySize]);
  if (!buffer_) return;
  length_ = std::min(length, kWorkCopySize);
  std::memcpy(buffer_.get(), mapped, length_);
  buffer_[kWorkCopySize - 1] = '\0';

  char* const end = buffer_.get() + length_;
  for (char* p = buffer_.get(); p != end; ++p) {
    if (*p == '\0' && extent == LowerExtent::kToFirstZeroByte) break;
    *p = LowerAscii(*p);
  }
}

}  // namespace vexa::scan::content
