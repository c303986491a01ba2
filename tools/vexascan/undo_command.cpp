// vexascan undo: puts back what the repair journal holds (the rules are the
// host library's, tools/host/journal_undo.h) and shows each record's
// outcome.
#include <string>
#include <vector>

#include "tools/vexascan/commands.h"
#include "tools/vexascan/json_line.h"
#include "tools/host/journal_undo.h"
#include "tools/host/stopwatch.h"
#include "tools/vexascan/summary.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"

namespace vexa::vexascan {

using namespace vexa::host;

namespace {

// These words go into the JSON output only; the text output has its own. Failed has no case of its
// own and takes the default.
const char* ResultName(UndoOutcome::Kind kind) {
  switch (kind) {
    case UndoOutcome::Kind::Restored: return "restored";
    case UndoOutcome::Kind::NothingToDo: return "unchanged";
    case UndoOutcome::Kind::Cannot: return "cannot";
    case UndoOutcome::Kind::Refused: return "refused";
    default: return "failed";
  }
}

// In JSON mode every outcome goes through Out, failures included, so that stream carries one
// object for each call. In text mode Failed and Refused go through Err instead.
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
    // Failed and Refused were handled above, so the last choice here serves NothingToDo.
    const char* head = outcome.kind == UndoOutcome::Kind::Restored ? "UNDONE "
                       : outcome.kind == UndoOutcome::Kind::Cannot  ? "CANNOT UNDO "
                                                                     : "UNCHANGED ";
    terminal.Out(head + ShownText(outcome.text));
  }
}

}  // namespace

int RunUndo(const Options& options, Terminal& terminal) {
  const Stopwatch clock;
  UndoTally tally;
  std::string error;
  // The callback holds options and terminal by reference; both outlive this call. The tally and
  // the error text are read only after it returns.
  const UndoStart start = UndoJournal(
      options.journal, nullptr,
      [&](const JournalEntry& entry, const UndoOutcome& outcome) { Show(options, terminal, entry, outcome); }, &tally,
      &error);
  // A message can also come with Done: it is printed and the summary still follows. Any other
  // start value ends the command without a summary.
  if (start != UndoStart::Done || !error.empty()) terminal.Err("vexascan: " + error);
  if (start != UndoStart::Done) return kExitError;
  Summary("UNDO SUMMARY")
      .Count("restored", "Put back", tally.restored)
      .Count("cannot", "Cannot be undone", tally.cannot)
      .Count("refused", "Refused", tally.refused)
      .Count("failed", "Failed", tally.failed)
      .Count("kept", "Repairs kept in the journal", static_cast<long long>(tally.kept))
      .Print(terminal, options.json, false, clock.Seconds());
  // A repair that cannot be undone does not make the command fail: 3 restored and 2 cannot give
  // kExitClean, while a single refused one gives kExitError.
  return tally.failed > 0 || tally.refused > 0 ? kExitError : kExitClean;
}

}  // namespace vexa::vexascan
