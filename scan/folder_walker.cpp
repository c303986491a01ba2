// The directory walker: feeds every file of a folder tree through the
// engine's own ScanFile, depth first, with one listing open per level, and
// honours the check's stop request between entries.
#include <cstring>

#include "engine/event_sink.h"
#include "engine/scan_kernel.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/unique_handle.h"

namespace vexa::engine {

namespace {

// The quarantine folder and everything beneath it is never walked.
constexpr char kQuarantineMarker[] = "\\kestotrqua";

bool InQuarantine(const char* folder) {
  const text::CodePage& codePage = platform::ActiveCodePage();
  return text::ContainsText(text::Lower(folder, codePage), kQuarantineMarker, codePage);
}

bool IsDotEntry(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0);
}

// folder + "\" + name, within the platform's path limit; false when it would
// not fit (such an entry is skipped rather than cut short).
bool JoinPath(char (&out)[MAX_PATH], const char* folder, const char* name) {
  const std::size_t folderLength = std::strlen(folder);
  const std::size_t nameLength = std::strlen(name);
  if (folderLength + 1 + nameLength >= MAX_PATH) return false;
  std::memcpy(out, folder, folderLength);
  out[folderLength] = '\\';
  std::memcpy(out + folderLength + 1, name, nameLength + 1);
  return true;
}

void ScanWalkedFile(IFileScan* fileScan, const char* path) {
  SendScanFile(path);
  long infected = 0;
  IReportItem* item = nullptr;
  fileScan->ScanFile(path, &infected, &item);
  if (!item) return;
  if (infected == 1) {
    SendItemFoundAndRelease(item);
  } else {
    item->Release();
  }
}

}  // namespace

CScanKernel::WalkResult CScanKernel::WalkFolder(const char* folder, bool recurse) {
  if (InQuarantine(folder)) return WalkResult::Completed;
  char path[MAX_PATH];
  if (!JoinPath(path, folder, "*.*")) return WalkResult::Completed;
  WIN32_FIND_DATAA entry;
  platform::UniqueFind listing(FindFirstFileA(path, &entry));
  if (!listing) return WalkResult::Completed;
  do {
    if (IsDotEntry(entry)) continue;
    if (StopRequested()) return WalkResult::Stopped;
    if (!JoinPath(path, folder, entry.cFileName)) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (recurse && WalkFolder(path, true) == WalkResult::Stopped) return WalkResult::Stopped;
    } else {
      ScanWalkedFile(static_cast<IFileScan*>(this), path);
    }
  } while (FindNextFileA(listing.get(), &entry));
  return WalkResult::Completed;
}

}  // namespace vexa::engine
