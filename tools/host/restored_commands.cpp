/*
 * Finds which of two HKEY_CLASSES_ROOT command values differ between construction and the call to
 * Journal, and journals the earlier state of those. The object must therefore exist before
 * anything can alter them. Journal keeps the first records, so a second call would compare with
 * them again and append again.
 */
#include "tools/host/restored_commands.h"

#include <windows.h>

#include "tools/host/repair_journal.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"
#include "tools/host/undo_records_scope.h"

namespace vexa::host {

namespace {

constexpr const char* kRestoredKeys[] = {"regfile\\shell\\open\\command", "hlpfile\\shell\\open\\command"};

// A value record's state: present, type, bytes.
bool SameState(const JournalRecord& a, const JournalRecord& b) {
  return a.size() == 7 && b.size() == 7 && a[4] == b[4] && a[5] == b[5] && a[6] == b[6];
}

// The value for the user: its text, or what it is when it is none.
std::string ShownValue(const JournalRecord& r) {
  if (r[4] != "1") return "(no command)";
  if (r[5] != std::to_string(REG_SZ) && r[5] != std::to_string(REG_EXPAND_SZ)) return "(a value that is no text)";
  const std::optional<std::vector<std::uint8_t>> bytes = ParseHexBytes(r[6]);
  // Two bytes make one UTF-16 unit, low byte first: 41 00 42 00 gives AB. An odd last byte is
  // dropped, and hex that does not parse gives empty text.
  std::wstring text(bytes ? bytes->size() / 2 : 0, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
  text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
  return WideToUtf8(text);
}

}  // namespace

RestoredCommands::RestoredCommands() {
  for (const char* key : kRestoredKeys) {
    std::string ignored;
    commands_.push_back({key, RegistryValueRecord(kRootClassesRoot, key, "", &ignored)});
  }
}

std::vector<RestoredCommand> RestoredCommands::Journal(const std::string& journalFile) const {
  std::vector<RestoredCommand> changes;
  for (const Command& command : commands_) {
    std::string error;
    const std::optional<JournalRecord> after = RegistryValueRecord(kRootClassesRoot, command.key, "", &error);
    // A value that could not be read at either time has nothing to compare and is left out.
    if (!command.before || !after || SameState(*command.before, *after)) continue;
    RestoredCommand change = {"HKEY_CLASSES_ROOT\\" + command.key, ShownValue(*after), ShownValue(*command.before),
                              false, {}};
    // The change has already happened, so the entry goes out complete, start and end in one
    // Append.
    const JournalEntry entry = {"registry " + change.target, {*command.before}, std::string("done")};
    RepairJournal journal(journalFile);
    const JournalLock lock(journal, &change.error);
    // Without the lock Append is not reached; the change is reported either way.
    change.journaled =
        lock.Held() && journal.Append(FormatEntryStart(entry) + FormatEntryEnd(*entry.outcome), &change.error);
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace vexa::host
