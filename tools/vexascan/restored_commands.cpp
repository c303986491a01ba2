/*
 * Detects registry open commands that changed while a check ran, and makes the change known and
 * undoable. The constructor records each value, so the object must exist before the check starts;
 * Report reads the values again afterwards, journals the old state of each one that differs, and
 * prints it.
 */
#include "tools/vexascan/restored_commands.h"

#include <windows.h>

#include "tools/vexascan/json_line.h"
#include "tools/host/repair_journal.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"
#include "tools/host/undo_records_scope.h"

namespace vexa::vexascan {

using namespace vexa::host;

namespace {

constexpr const char* kRestoredKeys[] = {"regfile\\shell\\open\\command", "hlpfile\\shell\\open\\command"};

// A value record's state: present, type, bytes.
bool SameState(const JournalRecord& a, const JournalRecord& b) {
  // Fields 4 to 6 are compared. A record of another size never equals anything, so it would count
  // as changed.
  return a.size() == 7 && b.size() == 7 && a[4] == b[4] && a[5] == b[5] && a[6] == b[6];
}

// The value for the user: its text, or what it is when it is none.
std::string ShownValue(const JournalRecord& r) {
  if (r[4] != "1") return "(no command)";
  if (r[5] != std::to_string(REG_SZ) && r[5] != std::to_string(REG_EXPAND_SZ)) return "(a value that is no text)";
  // Two bytes make one UTF-16 unit, low byte first: 41 00 becomes 0x0041, 'A'. An odd last byte is
  // dropped, and hex that does not parse gives an empty text.
  const std::optional<std::vector<std::uint8_t>> bytes = ParseHexBytes(r[6]);
  std::wstring text(bytes ? bytes->size() / 2 : 0, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
  // Registry text may be stored with its terminator, so it is cut at the first NUL.
  text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
  return WideToUtf8(text);
}

}  // namespace

RestoredCommands::RestoredCommands() {
  for (const char* key : kRestoredKeys) {
    std::string ignored;
    // The empty name stands for the key's default value. If reading fails, the record stays empty
    // and Report passes over this key.
    commands_.push_back({key, RegistryValueRecord(kRootClassesRoot, key, "", &ignored)});
  }
}

bool RestoredCommands::Report(const Options& options, Terminal& terminal) {
  bool journaled = true;
  for (const Command& command : commands_) {
    std::string error;
    const std::optional<JournalRecord> after = RegistryValueRecord(kRootClassesRoot, command.key, "", &error);
    // Without both states no change can be shown, so such a key is skipped and does not affect the
    // result.
    if (!command.before || !after || SameState(*command.before, *after)) continue;
    const std::string target = "HKEY_CLASSES_ROOT\\" + command.key;
    const std::string text = ShownValue(*after) + " (was: " + ShownValue(*command.before) + ")";
    // The entry carries the state from before the check, which is what undo needs to put back.
    JournalEntry entry = {"registry " + target, {*command.before}, std::string("done")};
    RepairJournal journal(options.journal);
    const JournalLock lock(journal, &error);
    // Nothing is appended unless the lock is held. The lock lasts for this one round of the loop.
    const bool written =
        lock.Held() && journal.Append(FormatEntryStart(entry) + FormatEntryEnd(*entry.outcome), &error);
    // One failed write makes the final result false, but the remaining keys are still handled.
    journaled = journaled && written;
    if (options.json) {
      terminal.Out(JsonObject()
                       .Text("event", "restored")
                       .Text("target", target)
                       .Text("text", text)
                       .Boolean("journaled", written)
                       .Str());
    } else if (!options.quiet) {
      terminal.Out("RESTORED " + target + ": " + text);
    }
    // Printed in quiet and JSON mode too, since the change can then not be undone.
    if (!written) terminal.Err("vexascan: " + target + " was changed by the check, but undo cannot put it back: " + error);
  }
  return journaled;
}

}  // namespace vexa::vexascan
