// One row of the findings list: what a scan or a check found, or a path a
// scan could not examine (never shown as clean), and what became of it.
#ifndef VEXA_TOOLS_VEXADESK_FINDING_H
#define VEXA_TOOLS_VEXADESK_FINDING_H

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/com_ptr.h"
#include "tools/host/host_output.h"
#include "tools/host/restored_commands.h"
#include "vexa.h"

namespace vexa::vexadesk {

enum class FindingKind { File, Registry, Ini, Error, Unknown };
enum class FindingState { Found, Repaired, Scheduled, Failed, Undone, NotExamined };

struct Finding {
  FindingKind kind = FindingKind::Unknown;
  std::wstring name;   // the detection name or the engine's description
  std::wstring where;  // path; root, key and value; INI file, section and entry
  std::vector<std::pair<std::wstring, std::wstring>> properties;  // for the details
  FindingState state = FindingState::Found;
  std::wstring why;          // the repair's text, or why the path was not examined
  std::string engine_path;   // a scanned file (ANSI): repaired after a second look
  platform::ComPtr<IReportItem> item;  // a check's item, repaired as it is
  std::string journal_what;  // the journal entry of its repair
  bool chosen = false;
  bool CanRepair() const { return kind != FindingKind::Error && (item || !engine_path.empty()); }
};

// A check's item (read now: the engine may release it on return). The
// item is kept for its repair.
Finding FindingOfItem(IReportItem* item);
// A file a scan found (`shown`: UTF-8 as shown; `name`: UTF-8). `item`,
// when this process's engine gave one on a second look, adds its details.
Finding FindingOfFile(const std::string& shown, const std::string& engine_path, const std::string& name,
                      IReportItem* item);
// An open command the configuration check put right by itself, and
// journaled (or not: then undo cannot put it back).
Finding FindingOfRestored(const host::RestoredCommand& change);
// A path the scan could not examine.
Finding FindingOfError(const std::string& shown, const std::string& error);

// The state a repair's outcome leads to.
void ApplyRepair(Finding& finding, const host::RepairReport& report);

}  // namespace vexa::vexadesk

#endif
