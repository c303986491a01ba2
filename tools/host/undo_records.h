// The old state a repair is about to change, taken as journal records, and
// putting it back. Texts are the system's own (ANSI code page); roots are
// the numeric handle values report items carry in "Root".
#ifndef VEXA_TOOLS_HOST_UNDO_RECORDS_H
#define VEXA_TOOLS_HOST_UNDO_RECORDS_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/repair_journal_format.h"

namespace vexa::host {

// A registry value as it is now (present or not), with its type and bytes.
// None when it cannot be read (the error, UTF-8, in *error).
std::optional<JournalRecord> RegistryValueRecord(long root, const std::string& key, const std::string& name,
                                                 std::string* error);
// One record per part of the key path that does not exist yet, from the
// outermost in: a repair that creates them leaves keys undo takes away.
std::vector<JournalRecord> MissingKeyRecords(long root, const std::string& key);
// An INI entry as it is now. A bare file name means the Windows folder's
// file, as the profile functions take it.
JournalRecord IniEntryRecord(const std::string& file, const std::string& section, const std::string& entry);
JournalRecord FileRenameRecord(const std::string& path, const std::string& target);
JournalRecord FileDeleteRecord(const std::string& path);

struct UndoOutcome {
  enum class Kind { Restored, NothingToDo, Cannot, Failed } kind;
  std::string text;  // UTF-8, for the user
  bool keep;         // stays in the journal: a later undo may yet do it
};

// Puts one record's state back. `outcome` is the repair's, from the
// journal ("done", "scheduled", "failed", or empty when it never came).
UndoOutcome UndoRecord(const JournalRecord& record, const std::string& outcome);

// Puts one repair's state back: its records in reverse, so every change is
// undone on the state it was made on; `each` hears every record's outcome.
// True when the entry must stay in the journal for a later undo.
bool UndoEntry(const JournalEntry& entry, const std::function<void(const UndoOutcome&)>& each);

// The display name of a root value ("HKEY_LOCAL_MACHINE"), or its number.
std::string RootName(long root);

}  // namespace vexa::host

#endif
