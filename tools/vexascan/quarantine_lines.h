// Files the engine passes by, unexamined, for their quarantine name: how a
// scan or a check shows and counts them. One that vexascan's repair journal
// does not account for was put there by someone else; it makes the exit
// code 2, so that a planted name cannot pass for clean.
#ifndef VEXA_TOOLS_VEXASCAN_QUARANTINE_LINES_H
#define VEXA_TOOLS_VEXASCAN_QUARANTINE_LINES_H

#include <string>

#include "tools/host/quarantine_names.h"
#include "tools/vexascan/command_line.h"
#include "tools/vexascan/summary.h"
#include "tools/vexascan/terminal.h"

namespace vexa::vexascan {

class QuarantineLines {
 public:
  QuarantineLines(const Options& options, Terminal& terminal)
      : options_(options), terminal_(terminal), journal_(options.journal) {}

  // True, with the file counted and shown, when the engine does not examine
  // `path` (ANSI, as the engine was given it); `shown` is the path for the user.
  bool Skips(const std::string& path, const std::string& shown);

  void AddSummaryRows(Summary& summary) const;
  long Count() const { return skipped_; }
  long Unexpected() const { return unexpected_; }

 private:
  const Options& options_;
  Terminal& terminal_;
  host::JournalQuarantine journal_;
  long skipped_ = 0;
  long unexpected_ = 0;  // of skipped_: not in the repair journal
};

}  // namespace vexa::vexascan

#endif
