/*
 * Lists a folder through FindFirstFileW into a FolderListing, and gathers a whole tree of such
 * listings depth first, each folder ahead of its subfolders. ListTree owns the result and the
 * running entry count, and ListInto passes both down its recursion, so one budget covers the tree.
 */
#include "tools/host/folder_listing.h"

#include <windows.h>

#include "platform/unique_handle.h"
#include "tools/host/windows_name.h"

namespace vexa::host {

std::u16string ToUtf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::wstring FromUtf16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring JoinWide(const std::wstring& folder, const wchar_t* name) {
  const bool ends_with_slash = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
  return folder + (ends_with_slash ? L"" : L"\\") + name;
}

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsEnteredFolder(std::uint32_t attributes, const wchar_t* name) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
         !IsDotEntry(name) && FormOfName(ToUtf16(name)) == NameForm::Plain;
}

FolderListing ListFolder(const std::wstring& folder) {
  FolderListing listing;
  WIN32_FIND_DATAW entry;
  platform::UniqueFind find(FindFirstFileW(JoinWide(folder, L"*").c_str(), &entry));
  if (!find) {
    listing.open_error = GetLastError();
    // Zero in open_error means the folder opened, so a failure must never leave it zero.
    if (listing.open_error == 0) listing.open_error = ERROR_GEN_FAILURE;
    return listing;
  }
  do {
    // Tested with one more entry in hand: a folder of exactly kMaxListedEntries is still complete.
    if (listing.entries.size() == kMaxListedEntries) {
      listing.too_large = true;
      return listing;
    }
    listing.entries.push_back({entry.dwFileAttributes, ToUtf16(entry.cFileName), ToUtf16(entry.cAlternateFileName)});
  } while (FindNextFileW(find.get(), &entry));
  // FindNextFileW fails at the normal end too, where this is ERROR_NO_MORE_FILES; another code
  // means the listing broke off.
  listing.end_error = GetLastError();
  return listing;
}

namespace {

void ListInto(const std::wstring& folder, std::uint32_t budget, std::vector<ListedFolder>& out,
              std::size_t& entries) {
  out.push_back({ToUtf16(folder), ListFolder(folder)});
  const FolderListing& listing = out.back().listing;
  entries += listing.entries.size();
  if (budget == 0 || listing.open_error != 0 || listing.too_large) return;
  // Collected before recursing, because `listing` points into `out`, which may move its elements
  // when a child is pushed.
  std::vector<std::wstring> entered;
  for (const ListedEntry& entry : listing.entries) {
    const std::wstring name = FromUtf16(entry.name);
    if (IsEnteredFolder(entry.attributes, name.c_str())) entered.push_back(JoinWide(folder, name.c_str()));
  }
  for (const std::wstring& child : entered) {
    // Checked between folders only: with budget 2048 and 2000 entries so far, a next folder of 500
    // is still listed whole.
    if (entries >= budget) return;
    ListInto(child, budget, out, entries);
  }
}

}  // namespace

std::vector<ListedFolder> ListTree(const std::wstring& folder, std::uint32_t budget) {
  std::vector<ListedFolder> out;
  std::size_t entries = 0;
  ListInto(folder, budget, out, entries);
  return out;
}

}  // namespace vexa::host
