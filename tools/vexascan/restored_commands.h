// The open commands a configuration check puts right by itself (the REG
// and HLP file types get the system's command back on the spot, with no
// item to repair): taken before the check, compared after it, and each one
// it changed is journaled, so undo can put it back, and shown.
#ifndef VEXA_TOOLS_VEXASCAN_RESTORED_COMMANDS_H
#define VEXA_TOOLS_VEXASCAN_RESTORED_COMMANDS_H

#include <optional>
#include <string>
#include <vector>

#include "tools/vexascan/command_line.h"
#include "tools/host/repair_journal_format.h"
#include "tools/vexascan/terminal.h"

namespace vexa::vexascan {

class RestoredCommands {
 public:
  // Takes the commands as they are now: before the check starts.
  RestoredCommands();
  // After the check: journals and shows what changed. False when a change
  // could not be journaled (said on the error stream).
  bool Report(const Options& options, Terminal& terminal);

 private:
  struct Command {
    std::string key;
    std::optional<host::JournalRecord> before;  // none when it could not be read
  };
  std::vector<Command> commands_;
};

}  // namespace vexa::vexascan

#endif
