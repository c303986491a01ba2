/*
 * Turns drive letters, shell folder ids and folder names into the narrow paths that the heuristics
 * list or test. Failures come back as an empty string, an empty list or false, so callers can skip
 * a place without handling errors.
 */
#include "checks/heuristics/drive_places.h"

#include <shlobj.h>

#include "platform/ansi_code_page.h"
#include "platform/com_ptr.h"
#include "platform/finder_text.h"

namespace vexa::checks::heuristics {

namespace {

// An item list the shell allocated, given back to the shell's allocator.
class ShellItemList {
 public:
  ShellItemList() = default;
  ~ShellItemList() {
    // Stays null when the shell query failed, and then there is nothing to free.
    if (!items_) return;
    platform::ComPtr<IMalloc> allocator;
    if (SUCCEEDED(SHGetMalloc(allocator.put())) && allocator) allocator->Free(items_);
  }
  ShellItemList(const ShellItemList&) = delete;
  ShellItemList& operator=(const ShellItemList&) = delete;

  // Overwrites the pointer without freeing an earlier list, so use it once per object.
  LPITEMIDLIST* put() { return &items_; }
  LPCITEMIDLIST get() const { return items_; }

 private:
  LPITEMIDLIST items_ = nullptr;
};

}  // namespace

std::vector<std::string> FixedDrives() {
  std::vector<std::string> drives;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    // The query gets the root with its backslash ("C:\"), but only the first two characters are
    // kept; callers add their own separator.
    if (GetDriveTypeA(root) == DRIVE_FIXED) drives.push_back(std::string(root, 2));
  }
  return drives;
}

std::string GetShellFolderPath(int folderId) {
  ShellItemList items;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, folderId, items.put())) || !items.get()) return std::string();
  char path[MAX_PATH] = "";
  if (!SHGetPathFromIDListA(items.get(), path)) return std::string();
  return path;
}

bool IsExistingFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string EverythingIn(const std::string& folder) {
  return text::JoinFolderAndName(folder, '\\', "*.*", platform::ActiveCodePage());
}

}  // namespace vexa::checks::heuristics
