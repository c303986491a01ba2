#include "platform/spelled_path.h"

#include "platform/unique_handle.h"

namespace vexa::platform {

namespace {

// The length of "X:\" or "\\server\share\"; 0 for anything else.
std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.compare(0, 2, L"\\\\") != 0) return 0;
  const std::size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos || server == 2) return 0;
  const std::size_t share = path.find(L'\\', server + 1);
  if (share == std::wstring::npos || share == server + 1) return 0;
  return share + 1;
}

bool SameName(const wchar_t* a, const std::wstring& b) { return *a && lstrcmpiW(a, b.c_str()) == 0; }

// The one entry of `folder` (ending in a backslash) that `name` names.
DWORD MatchInFolder(const std::wstring& folder, const std::wstring& name, bool last, std::wstring* entry) {
  WIN32_FIND_DATAW found;
  const UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &found));
  if (!find) return GetLastError();
  int matches = 0;
  do {
    const std::wstring listed = found.cFileName;
    if (listed == L"." || listed == L"..") continue;
    if (SameName(found.cFileName, name) || SameName(found.cAlternateFileName, name)) {
      ++matches;
      *entry = listed;
    }
  } while (FindNextFileW(find.get(), &found));
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) return error;
  if (matches > 1) return kAmbiguousName;
  if (matches == 0) return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD SpelledPath(const std::wstring& path, std::wstring* spelled) {
  const std::size_t root = RootLength(path);
  if (root == 0) return ERROR_INVALID_NAME;
  std::wstring out = path.substr(0, root);
  std::size_t start = root;
  while (start < path.size()) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (name == L"." || name == L"..") return ERROR_INVALID_NAME;
    std::wstring entry;
    const DWORD error = MatchInFolder(out, name, end >= path.size(), &entry);
    if (error != ERROR_SUCCESS) return error;
    out += entry;
    if (end < path.size()) out += L'\\';
  }
  if (out.size() > root && out.back() == L'\\') out.pop_back();
  *spelled = std::move(out);
  return ERROR_SUCCESS;
}

}  // namespace vexa::platform
