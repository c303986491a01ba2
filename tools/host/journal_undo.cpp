/*
 * Undoes the records of a repair journal from the last to the first, then stores only what is
 * still to be undone. The lock is taken before the load and held until return, so the rewrite
 * replaces the same entries that were read. `chosen` and `each` may be empty; `tally` and `error`
 * may not be null.
 */
#include "tools/host/journal_undo.h"

#include <vector>

#include "tools/host/repair_journal.h"

namespace vexa::host {

UndoStart UndoJournal(const std::string& file, const std::function<bool(std::size_t, const JournalEntry&)>& chosen,
                      const std::function<void(const JournalEntry&, const UndoOutcome&)>& each, UndoTally* tally,
                      std::string* error) {
  RepairJournal journal(file);
  if (!journal.Exists()) {
    *error = "there is no repair journal " + journal.Path();
    return UndoStart::NoJournal;
  }
  const JournalLock lock(journal, error);
  if (!lock.Held()) return UndoStart::Failed;
  std::vector<JournalEntry> entries;
  switch (journal.Load(&entries, error)) {
    case RepairJournal::State::Read: break;
    // The journal can vanish between the Exists check and the lock, as when another undo finished
    // and removed it.
    case RepairJournal::State::Missing:
      *error = "there is no repair journal " + journal.Path();
      return UndoStart::NoJournal;
    case RepairJournal::State::Failed: return UndoStart::Failed;
  }
  bool changed = false;
  std::vector<JournalEntry> kept;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const JournalEntry& entry = entries[i];
    if (chosen && !chosen(i, entry)) {
      // Inserting at the front while walking backwards keeps the journal's original order.
      kept.insert(kept.begin(), entry);
      continue;
    }
    // Only the records still to do stay: one put back is not put back again.
    JournalEntry left = {entry.what, {}, entry.outcome};
    for (auto record = entry.records.rbegin(); record != entry.records.rend(); ++record) {
      const UndoOutcome outcome = UndoRecord(*record, entry.outcome.value_or(""));
      if (outcome.keep) left.records.insert(left.records.begin(), *record);
      else changed = true;
      switch (outcome.kind) {
        case UndoOutcome::Kind::Restored: ++tally->restored; break;
        case UndoOutcome::Kind::Cannot: ++tally->cannot; break;
        case UndoOutcome::Kind::Refused: ++tally->refused; break;
        case UndoOutcome::Kind::Failed: ++tally->failed; break;
        case UndoOutcome::Kind::NothingToDo: break;
      }
      if (each) each(entry, outcome);
    }
    // An entry of three records with one kept stays with that one; an entry with none left is
    // dropped.
    if (!left.records.empty()) kept.insert(kept.begin(), std::move(left));
    else changed = true;
  }
  tally->kept = kept.size();
  // An unchanged journal is not written. A failed write counts in `failed`, yet the result is
  // still Done.
  if (changed && !(kept.empty() ? journal.Remove(error) : journal.Rewrite(kept, error))) ++tally->failed;
  return UndoStart::Done;
}

}  // namespace vexa::host
