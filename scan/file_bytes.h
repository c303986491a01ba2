// The one way every detector gets a file's bytes. ScanFile opens the file
// once, for reading with read and write sharing (existing files only),
// makes sure it is a file on disk, and reads its first L bytes into a buffer
// of the engine's own, where L is the file's full 64-bit size capped at
// 524288. Nothing past L is ever read. Reading costs far less than mapping
// under Wine, and a read cannot fault: a file that shrank gives a short
// read, which fails this one file.
//
// A byte range locked by another process makes the read fail; such a file
// is mapped instead and its view copied into the same buffer under a guard
// against in-page faults, so it is still examined, byte for byte the same.
#ifndef VEXA_SCAN_FILE_BYTES_H
#define VEXA_SCAN_FILE_BYTES_H

#include <windows.h>

#include <cstdint>

#include "platform/file_identity.h"
#include "platform/unique_handle.h"
#include "scan/byte_buffer_pool.h"

namespace vexa::scan {

constexpr std::uint32_t kMaxExaminedBytes = kPooledBufferBytes;

class FileBytes {
 public:
  explicit FileBytes(const char* path);
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // S_OK when the first L bytes are here (none for an empty file); else why
  // the file could not be examined: HRESULT_FROM_WIN32 of a failed open or
  // size query, VEXA_E_NOT_DISK_FILE, VEXA_E_READ_FAULT or E_OUTOFMEMORY.
  HRESULT Result() const { return result_; }
  // Which file was read: the handle stays open as long as the object, so
  // the identity is that of the very file whose bytes these are.
  platform::FileIdentity Identity() const { return platform::IdentityOf(file_.get()); }
  const std::uint8_t* Data() const { return buffer_.Data(); }
  std::uint32_t Size() const { return size_; }

 private:
  platform::UniqueFile file_;
  HRESULT result_ = E_FAIL;
  PooledBuffer buffer_;
  std::uint32_t size_ = 0;
};

}  // namespace vexa::scan

#endif
