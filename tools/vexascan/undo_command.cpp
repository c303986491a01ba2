// vexascan undo: puts back what the repair journal holds, newest repair
// first and each repair's records in reverse, so every change is undone
// on the state it was made on. What is done leaves the journal; what may
// yet work later (an operation still waiting for a restart, a failure)
// stays for the next undo.
#include <string>
#include <vector>

#include "tools/vexascan/commands.h"
#include "tools/vexascan/json_line.h"
#include "tools/host/repair_journal.h"
#include "tools/host/stopwatch.h"
#include "tools/vexascan/summary.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"

namespace vexa::vexascan {

using namespace vexa::host;

namespace {

const char* ResultName(UndoOutcome::Kind kind) {
  switch (kind) {
    case UndoOutcome::Kind::Restored: return "restored";
    case UndoOutcome::Kind::NothingToDo: return "unchanged";
    case UndoOutcome::Kind::Cannot: return "cannot";
    default: return "failed";
  }
}

}  // namespace

int RunUndo(const Options& options, Terminal& terminal) {
  const Stopwatch clock;
  const RepairJournal journal(options.journal);
  std::vector<JournalEntry> entries;
  std::string error;
  if (!journal.Load(&entries, &error)) {
    terminal.Err("vexascan: " + error);
    return kExitError;
  }
  long restored = 0, cannot = 0, failed = 0;
  std::vector<JournalEntry> kept;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const bool keep = UndoEntry(*entry, [&](const UndoOutcome& outcome) {
      if (outcome.kind == UndoOutcome::Kind::Restored) ++restored;
      else if (outcome.kind == UndoOutcome::Kind::Cannot) ++cannot;
      else if (outcome.kind == UndoOutcome::Kind::Failed) ++failed;
      if (options.json) {
        terminal.Out(JsonObject()
                         .Text("event", "undo")
                         .Text("repair", AnsiToUtf8(entry->what))
                         .Text("result", ResultName(outcome.kind))
                         .Text("text", outcome.text)
                         .Str());
      } else if (outcome.kind == UndoOutcome::Kind::Failed) {
        terminal.Err("vexascan: UNDO FAILED " + outcome.text);
      } else {
        const char* head = outcome.kind == UndoOutcome::Kind::Restored ? "UNDONE "
                           : outcome.kind == UndoOutcome::Kind::Cannot  ? "CANNOT UNDO "
                                                                         : "UNCHANGED ";
        terminal.Out(head + outcome.text);
      }
    });
    if (keep) kept.insert(kept.begin(), *entry);
  }
  if (!journal.Rewrite(kept, &error)) {
    terminal.Err("vexascan: " + error);
    ++failed;
  }
  Summary("UNDO SUMMARY")
      .Count("restored", "Put back", restored)
      .Count("cannot", "Cannot be undone", cannot)
      .Count("failed", "Failed", failed)
      .Count("kept", "Repairs kept in the journal", static_cast<long long>(kept.size()))
      .Print(terminal, options.json, false, clock.Seconds());
  return failed > 0 ? kExitError : kExitClean;
}

}  // namespace vexa::vexascan
