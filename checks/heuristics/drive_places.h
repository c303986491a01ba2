// The places the drive heuristics look at: the fixed drives, the shell's
// special folders and the entries of a folder listing.
#ifndef VEXA_CHECKS_HEURISTICS_DRIVE_PLACES_H
#define VEXA_CHECKS_HEURISTICS_DRIVE_PLACES_H

#include <string>
#include <vector>

#include "platform/file_finder.h"

namespace vexa::checks::heuristics {

constexpr int kPersonalFolderId = 0x05;  // CSIDL_PERSONAL, the user's documents
constexpr int kWindowsFolderId = 0x24;   // CSIDL_WINDOWS
constexpr int kSystemFolderId = 0x25;    // CSIDL_SYSTEM

// "C:" to "Z:", those the platform reports as fixed drives; A and B never.
std::vector<std::string> FixedDrives();

// The folder's path, empty when the shell does not report it.
std::string GetShellFolderPath(int folderId);

// The path names something that is not a directory.
bool IsExistingFile(const char* path);

// folder, a backslash unless it ends in one, and "*.*".
std::string EverythingIn(const std::string& folder);

// Calls handle(finder) with each entry of the listing in turn; nothing when
// the folder cannot be listed.
template <typename EntryHandler>
void ForEachListedEntry(const std::string& pattern, EntryHandler&& handle) {
  platform::CFileFinder finder;
  if (!finder.FindFile(pattern.c_str())) return;
  bool more;
  do {
    more = finder.FindNextFile();
    handle(static_cast<const platform::CFileFinder&>(finder));
  } while (more);
}

}  // namespace vexa::checks::heuristics

#endif
