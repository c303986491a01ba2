// Files a scan meets under a quarantine name (the engine never examines
// them): which of them vexascan's own repair journal put there. Any other
// is a file nobody examined, and the scan must not pass for clean.
#ifndef VEXA_TOOLS_HOST_QUARANTINE_NAMES_H
#define VEXA_TOOLS_HOST_QUARANTINE_NAMES_H

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/host/file_identity.h"

namespace vexa::host {

class JournalQuarantine {
 public:
  // `journal`: the --journal file (UTF-8), empty for the default one.
  // Nothing is read before the first question.
  explicit JournalQuarantine(std::string journal) : journal_(std::move(journal)) {}

  // The file at `path` (ANSI) is one that a repair recorded in the journal
  // renamed to its quarantine name, done or scheduled for the restart. The
  // same file by any name counts: the path is compared by file identity.
  bool Holds(const std::string& path);

 private:
  void Load();

  std::string journal_;
  std::string journal_path_;  // UTF-8, once loaded
  bool loaded_ = false;
  FILETIME stamp_ = {};  // the journal's last write when it was read
  std::vector<FileIdentity> known_;
};

}  // namespace vexa::host

#endif
