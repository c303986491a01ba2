// The one way every detector reads a file: opened for reading with read and
// write sharing (existing files only), and at most its first 512 KiB mapped
// read-only. Nothing past the mapped length is ever read.
#ifndef VEXA_SCAN_MAPPED_FILE_H
#define VEXA_SCAN_MAPPED_FILE_H

#include <cstddef>
#include <cstdint>

#include "platform/unique_handle.h"

namespace vexa::scan {

constexpr std::uint32_t kMaxMappedBytes = 524288;

class MappedFile {
 public:
  // Opens and maps path. Size() is 0 when the file cannot be opened, is
  // empty, or cannot be mapped.
  explicit MappedFile(const char* path);

  const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(view_.get()); }
  std::uint32_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

 private:
  platform::UniqueFile file_;
  platform::UniqueKernelHandle mapping_;
  platform::UniqueView view_;
  std::uint32_t size_ = 0;
};

}  // namespace vexa::scan

#endif
