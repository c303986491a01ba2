#include "scan/file_bytes.h"

#include "platform/unique_handle.h"
#include "scan/view_copy.h"
#include "vexa.h"

namespace vexa::scan {
namespace {

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The full 64-bit size (GetFileSize with its high word exists everywhere);
// a size of 0xFFFFFFFF is a size, not a failure, unless the error says so.
bool FileSize64(HANDLE file, std::uint64_t* size) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  *size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

// Every byte asked for, or the file is not what its size said it was.
// ERROR_LOCK_VIOLATION is left in the last error for the caller.
bool ReadWhole(HANDLE file, std::uint8_t* out, DWORD length, bool* locked) {
  DWORD done = 0;
  while (done < length) {
    DWORD got = 0;
    if (!ReadFile(file, out + done, length - done, &got, nullptr)) {
      *locked = GetLastError() == ERROR_LOCK_VIOLATION;
      return false;
    }
    if (got == 0) return false;  // the end came early: the file shrank
    done += got;
  }
  return true;
}

// Locks bind reads, not views: the locked file is mapped and copied.
bool CopyThroughView(HANDLE file, std::uint8_t* out, DWORD length) {
  const platform::UniqueKernelHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, length, nullptr));
  if (!mapping) return false;
  const platform::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, length));
  return view && CopyFromView(out, view.get(), length);
}

}  // namespace

FileBytes::FileBytes(const char* path) {
  file_.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  const platform::UniqueFile& file = file_;
  if (!file) {
    result_ = LastErrorResult();
    return;
  }
  // nul.txt, com1.exe and the like open a device; a FIFO opens a pipe.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    result_ = VEXA_E_NOT_DISK_FILE;
    return;
  }
  std::uint64_t size = 0;
  if (!FileSize64(file.get(), &size)) {
    result_ = LastErrorResult();
    return;
  }
  const DWORD length = size < kMaxExaminedBytes ? static_cast<DWORD>(size) : kMaxExaminedBytes;
  if (length == 0) {
    result_ = S_OK;
    return;
  }
  if (!buffer_.Data()) {
    result_ = E_OUTOFMEMORY;
    return;
  }
  bool locked = false;
  if (!ReadWhole(file.get(), buffer_.Data(), length, &locked) &&
      !(locked && CopyThroughView(file.get(), buffer_.Data(), length))) {
    result_ = VEXA_E_READ_FAULT;
    return;
  }
  size_ = length;
  result_ = S_OK;
}

}  // namespace vexa::scan
