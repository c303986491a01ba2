#include "repair/handle_file_ops.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/link_check.h"
#include "platform/native_path.h"
#include "platform/system_library.h"

namespace vexa::repair {

namespace {

using NtStatus = LONG;
struct IoStatus {
  union {
    NtStatus status;
    void* pointer;
  };
  ULONG_PTR information;
};
using SetInformationFileFn = NtStatus(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
using StatusToErrorFn = ULONG(NTAPI*)(NtStatus);

constexpr int kFileBasicInformation = 4;
constexpr int kFileRenameInformation = 10;
constexpr int kFileDispositionInformation = 13;

struct NativeCalls {
  SetInformationFileFn setInformation = nullptr;
  StatusToErrorFn statusToError = nullptr;
};

// ntdll and kernel32 are in every process already; nothing is loaded.
const NativeCalls& Native() {
  static const NativeCalls calls = [] {
    NativeCalls c;
    if (const HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
      c.setInformation = platform::BoundFunction<SetInformationFileFn>(ntdll, "NtSetInformationFile");
      c.statusToError = platform::BoundFunction<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError");
    }
    return c;
  }();
  return calls;
}

DWORD SetInformation(HANDLE file, void* info, ULONG size, int infoClass) {
  const NativeCalls& n = Native();
  if (!n.setInformation || !n.statusToError) return ERROR_CALL_NOT_IMPLEMENTED;
  IoStatus io = {};
  const NtStatus status = n.setInformation(file, &io, info, size, infoClass);
  if (status >= 0) return ERROR_SUCCESS;
  const DWORD error = n.statusToError(status);
  return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

}  // namespace

bool HandleFileOpsAvailable() {
  const NativeCalls& n = Native();
  return n.setInformation && n.statusToError;
}

DWORD RenameOpenFile(HANDLE file, const std::wstring& newPath) {
  // FILE_RENAME_INFORMATION with the new name in the native form.
  const std::wstring native = platform::NativePath(newPath);
  struct Header {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
  };
  // The name follows the length directly.
  constexpr std::size_t kNameOffset = offsetof(Header, fileNameLength) + sizeof(ULONG);
  static_assert(sizeof(Header) == kNameOffset, "no padding after the length");
  std::vector<unsigned char> info(kNameOffset + (native.size() + 1) * sizeof(wchar_t), 0);
  const Header header = {FALSE, nullptr, static_cast<ULONG>(native.size() * sizeof(wchar_t))};
  std::memcpy(info.data(), &header, sizeof header);
  std::memcpy(info.data() + kNameOffset, native.c_str(), native.size() * sizeof(wchar_t));
  return SetInformation(file, info.data(), static_cast<ULONG>(info.size()), kFileRenameInformation);
}

DWORD DeleteOpenFile(HANDLE file) {
  BOOLEAN deleteFile = TRUE;
  return SetInformation(file, &deleteFile, sizeof deleteFile, kFileDispositionInformation);
}

DWORD SetOpenFileAttributes(HANDLE file, DWORD attributes) {
  // FILE_BASIC_INFORMATION: times of 0 are left as they are.
  struct {
    LARGE_INTEGER creation, lastAccess, lastWrite, change;
    ULONG attributes;
  } basic = {};
  basic.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetInformation(file, &basic, sizeof basic, kFileBasicInformation);
}

bool OpenFilePath(HANDLE file, std::wstring* path) {
  if (!platform::FinalPathOf(file, path)) return false;
  *path = platform::WithoutVerbatimPrefix(*path);
  return true;
}

}  // namespace vexa::repair
