// The open commands a configuration check puts right by itself (the REG
// and HLP file types get the system's command back on the spot, with no
// item to repair): taken before the check, compared after it, and each one
// it changed is journaled, so undo can put it back, for the host to show.
#ifndef VEXA_TOOLS_HOST_RESTORED_COMMANDS_H
#define VEXA_TOOLS_HOST_RESTORED_COMMANDS_H

#include <optional>
#include <string>
#include <vector>

#include "tools/host/repair_journal_format.h"

namespace vexa::host {

// One command the check changed. Texts are UTF-8.
struct RestoredCommand {
  std::string target;  // "HKEY_CLASSES_ROOT\regfile\shell\open\command"
  std::string now;     // the command as the check left it
  std::string was;     // and as it was before
  bool journaled;      // false: undo cannot put it back (why in `error`)
  std::string error;
};

class RestoredCommands {
 public:
  // Takes the commands as they are now: before the check starts.
  RestoredCommands();
  // After the check: each command it changed, journaled in `journal` (the
  // journal option; empty for the default place).
  std::vector<RestoredCommand> Journal(const std::string& journal) const;

 private:
  struct Command {
    std::string key;
    std::optional<JournalRecord> before;  // none when it could not be read
  };
  std::vector<Command> commands_;
};

}  // namespace vexa::host

#endif
