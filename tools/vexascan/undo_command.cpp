// vexascan undo: puts back what the repair journal holds, newest repair
// first and each repair's records in reverse, so every change is undone
// on the state it was made on. What is done leaves the journal; what may
// yet work later (an operation still waiting for a restart, a failure) and
// what undo refuses to do stay for the next undo. The journal is held
// locked throughout, so a repair of another process waits.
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
    case UndoOutcome::Kind::Refused: return "refused";
    default: return "failed";
  }
}

void Show(const Options& options, Terminal& terminal, const JournalEntry& entry, const UndoOutcome& outcome) {
  if (options.json) {
    terminal.Out(JsonObject()
                     .Text("event", "undo")
                     .Text("repair", entry.what)
                     .Text("result", ResultName(outcome.kind))
                     .Text("text", outcome.text)
                     .Str());
  } else if (outcome.kind == UndoOutcome::Kind::Failed) {
    terminal.Err("vexascan: UNDO FAILED " + ShownText(outcome.text));
  } else if (outcome.kind == UndoOutcome::Kind::Refused) {
    terminal.Err("vexascan: UNDO REFUSED " + ShownText(outcome.text));
  } else {
    const char* head = outcome.kind == UndoOutcome::Kind::Restored ? "UNDONE "
                       : outcome.kind == UndoOutcome::Kind::Cannot  ? "CANNOT UNDO "
                                                                     : "UNCHANGED ";
    terminal.Out(head + ShownText(outcome.text));
  }
}

}  // namespace

int RunUndo(const Options& options, Terminal& terminal) {
  const Stopwatch clock;
  RepairJournal journal(options.journal);
  std::string error;
  const JournalLock lock(journal, &error);
  if (!lock.Held()) {
    terminal.Err("vexascan: " + error);
    return kExitError;
  }
  std::vector<JournalEntry> entries;
  switch (journal.Load(&entries, &error)) {
    case RepairJournal::State::Read: break;
    case RepairJournal::State::Missing:
      terminal.Err("vexascan: there is no repair journal " + journal.Path());
      return kExitError;
    case RepairJournal::State::Failed:
      terminal.Err("vexascan: " + error);
      return kExitError;
  }
  long restored = 0, cannot = 0, refused = 0, failed = 0;
  bool changed = false;
  std::vector<JournalEntry> kept;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    // Only the records still to do stay: one put back is not put back again.
    JournalEntry left = {entry->what, {}, entry->outcome};
    for (auto record = entry->records.rbegin(); record != entry->records.rend(); ++record) {
      const UndoOutcome outcome = UndoRecord(*record, entry->outcome.value_or(""));
      if (outcome.keep) left.records.insert(left.records.begin(), *record);
      else changed = true;
      if (outcome.kind == UndoOutcome::Kind::Restored) ++restored;
      else if (outcome.kind == UndoOutcome::Kind::Cannot) ++cannot;
      else if (outcome.kind == UndoOutcome::Kind::Refused) ++refused;
      else if (outcome.kind == UndoOutcome::Kind::Failed) ++failed;
      Show(options, terminal, *entry, outcome);
    }
    if (!left.records.empty()) kept.insert(kept.begin(), std::move(left));
    else changed = true;
  }
  // A journal undo changed nothing in stays exactly as it was; one with
  // nothing left to undo goes.
  if (changed && !(kept.empty() ? journal.Remove(&error) : journal.Rewrite(kept, &error))) {
    terminal.Err("vexascan: " + error);
    ++failed;
  }
  Summary("UNDO SUMMARY")
      .Count("restored", "Put back", restored)
      .Count("cannot", "Cannot be undone", cannot)
      .Count("refused", "Refused", refused)
      .Count("failed", "Failed", failed)
      .Count("kept", "Repairs kept in the journal", static_cast<long long>(kept.size()))
      .Print(terminal, options.json, false, clock.Seconds());
  return failed > 0 || refused > 0 ? kExitError : kExitClean;
}

}  // namespace vexa::vexascan
