// Undo of a repair journal, for every host: newest repair first and each
// repair's records in reverse, so every change is undone on the state it
// was made on, with the journal locked from its reading to its writing
// back. What is done leaves the journal; what may yet work later (an
// operation still waiting for a restart, a failure) and what undo refuses
// stay for the next undo. A journal undo changed nothing in stays exactly
// as it was; one with nothing left to undo goes.
#ifndef VEXA_TOOLS_HOST_JOURNAL_UNDO_H
#define VEXA_TOOLS_HOST_JOURNAL_UNDO_H

#include <cstddef>
#include <functional>
#include <string>

#include "tools/host/repair_journal_format.h"
#include "tools/host/undo_records.h"

namespace vexa::host {

struct UndoTally {
  long restored = 0;
  long cannot = 0;
  long refused = 0;
  long failed = 0;        // a journal that could not be written back counts too
  std::size_t kept = 0;   // repairs left in the journal
};

enum class UndoStart { Done, NoJournal, Failed };

// Undoes the entries `chosen` picks (all when it is empty), by their index
// in the journal, oldest first; `each` hears every record's outcome with
// its entry. NoJournal when there is none; Failed (why in *error) when it
// cannot be locked or read, or is no repair journal: then nothing is done.
UndoStart UndoJournal(const std::string& journal, const std::function<bool(std::size_t, const JournalEntry&)>& chosen,
                      const std::function<void(const JournalEntry&, const UndoOutcome&)>& each, UndoTally* tally,
                      std::string* error);

}  // namespace vexa::host

#endif
