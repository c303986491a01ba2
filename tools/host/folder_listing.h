// A folder listed whole, as a scan worker lists it for the walk
// (worker_protocol.h): the walk of one Wine process lists one folder at a
// time, so the workers of a parallel scan list folders ahead of it.
#ifndef VEXA_TOOLS_HOST_FOLDER_LISTING_H
#define VEXA_TOOLS_HOST_FOLDER_LISTING_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/worker_protocol.h"

namespace vexa::host {

// The standard listing with short names, as FindFirstFileW gives it; at most
// kMaxListedEntries entries (too_large beyond).
FolderListing ListFolder(const std::wstring& folder);
// The folder, then (with a budget) the subfolders a recursive walk enters,
// in walk order, until the entries listed reach `budget` (worker_protocol.h).
std::vector<ListedFolder> ListTree(const std::wstring& folder, std::uint32_t budget);

// `folder` + '\' + `name`, with one separator.
std::wstring JoinWide(const std::wstring& folder, const wchar_t* name);
bool IsDotEntry(const wchar_t* name);
// A subfolder that a recursive walk enters by joining its name, and so the
// listings read ahead of it: never a reparse point (a link to a folder, shown
// as skipped unless followed), nor a name a path cannot hold as it is (the
// walk enters those by a proven path of their own, engine_path.h).
bool IsEnteredFolder(std::uint32_t attributes, const wchar_t* name);

std::u16string ToUtf16(const std::wstring& text);
std::wstring FromUtf16(const std::u16string& text);

}  // namespace vexa::host

#endif
