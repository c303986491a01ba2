// The old state a repair is about to change, taken as journal records, and
// putting it back. Texts are UTF-8 of the system's UTF-16 names, so every
// name survives; roots are the numeric handle values report items carry in
// "Root".
#ifndef VEXA_TOOLS_HOST_UNDO_RECORDS_H
#define VEXA_TOOLS_HOST_UNDO_RECORDS_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/repair_journal_format.h"

namespace vexa::host {

// A registry value as it is now (present or not), with its type and bytes
// as the UTF-16 functions give them. None when it cannot be read (the
// error in *error).
std::optional<JournalRecord> RegistryValueRecord(long root, const std::string& key, const std::string& name,
                                                 std::string* error);
// One record per part of the key path that does not exist yet, from the
// outermost in: a repair that creates them leaves keys undo takes away.
std::vector<JournalRecord> MissingKeyRecords(long root, const std::string& key);
// An INI entry as it is now. A bare file name means the Windows folder's
// file, as the profile functions take it.
JournalRecord IniEntryRecord(const std::string& file, const std::string& section, const std::string& entry);
// A file by its own name as the file system spells it (UTF-16), renamed to
// that name + ".malicious" / deleted.
JournalRecord FileRenameRecord(const std::wstring& path);
JournalRecord FileDeleteRecord(const std::wstring& path);

// A record of a version 1 journal (ANSI fields, registry texts as the ANSI
// functions gave them) as this version writes it.
JournalRecord UpgradedRecord(const JournalRecord& version1);
// The name a FileRenameRecord gives its file (its quarantine name, UTF-8),
// or none for any other record.
std::optional<std::string> RenameTarget(const JournalRecord& record);

struct UndoOutcome {
  enum class Kind { Restored, NothingToDo, Cannot, Refused, Failed } kind;
  std::string text;  // UTF-8, for the user
  bool keep;         // stays in the journal: a later undo may yet do it
};

// Puts one record's state back, after judging it: a record that is not
// whole, or would change what no repair of this host changes, is refused
// and kept. `outcome` is the repair's, from the journal ("done",
// "scheduled", "failed", or empty when it never came).
UndoOutcome UndoRecord(const JournalRecord& record, const std::string& outcome);

// The display name of a root value ("HKEY_LOCAL_MACHINE"), or its number.
std::string RootName(long root);

}  // namespace vexa::host

#endif
