/*
 * Opens, measures and maps the head of a file, each step needing the one before. A failed step
 * returns early, leaving size_ at 0, since only an existing view sets it.
 */
#include "scan/mapped_file.h"

namespace vexa::scan {

MappedFile::MappedFile(const char* path)
    : file_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (!file_) return;
  const DWORD fileSize = GetFileSize(file_.get(), nullptr);
  if (fileSize == INVALID_FILE_SIZE || fileSize == 0) return;
  // A 600000-byte file maps 524288 bytes, a 100-byte file all 100.
  const DWORD length = fileSize < kMaxMappedBytes ? fileSize : kMaxMappedBytes;
  mapping_.reset(CreateFileMappingA(file_.get(), nullptr, PAGE_READONLY, 0, length, nullptr));
  if (!mapping_) return;
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, length));
  if (view_) size_ = length;
}

}  // namespace vexa::scan
