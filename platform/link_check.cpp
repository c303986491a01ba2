#include "platform/link_check.h"

#include "platform/unique_handle.h"

namespace vexa::platform {

namespace {

using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// Looked up, not imported: systems before Vista have no such function (and
// no symbolic links to files either).
FinalPathFn FinalPathFunction() {
  static const FinalPathFn function = reinterpret_cast<FinalPathFn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
  return function;
}

bool FinalPath(FinalPathFn function, HANDLE handle, std::wstring* path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD n = function(handle, &buffer[0], static_cast<DWORD>(buffer.size()), 0);
    if (n == 0) return false;
    if (n < buffer.size()) {
      buffer.resize(n);
      *path = std::move(buffer);
      return true;
    }
    buffer.assign(n + 1, L'\0');
  }
  return false;
}

}  // namespace

bool FinalPathOf(HANDLE file, std::wstring* path) {
  const FinalPathFn function = FinalPathFunction();
  return function && FinalPath(function, file, path);
}

bool ReachedThroughLink(HANDLE file, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return true;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks > 1) return true;
  const FinalPathFn function = FinalPathFunction();
  if (!function) return false;
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return true;  // the callers pass full paths
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(path.c_str(), &found));
  // A folder that is the root keeps its backslash for the open.
  const std::wstring folder = path.substr(0, slash == 2 && path[1] == L':' ? slash + 1 : slash);
  UniqueFile folderHandle(CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::wstring actual, expected;
  if (!find || !folderHandle || !FinalPath(function, file, &actual) ||
      !FinalPath(function, folderHandle.get(), &expected))
    return true;
  if (expected.empty() || expected.back() != L'\\') expected += L'\\';
  return actual != expected + found.cFileName;
}

}  // namespace vexa::platform
