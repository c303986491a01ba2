// The repair journal's text: what vexascan is about to change, written
// before each repair so that `vexascan undo` can put it back.
//
//   vexascan repair journal 1
//   begin <TAB> what the repair is about (shown by undo)
//   <kind> <TAB> field <TAB> field ...     the old state, one record a line
//   end <TAB> done | scheduled | failed    the outcome, once known
//
// Fields are the system's own bytes (paths and values in the ANSI code
// page) with backslash, tab, CR and LF escaped, so any text survives.
// Portable (no Win32): tested and fuzzed natively.
#ifndef VEXA_TOOLS_HOST_REPAIR_JOURNAL_FORMAT_H
#define VEXA_TOOLS_HOST_REPAIR_JOURNAL_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::host {

using JournalRecord = std::vector<std::string>;  // kind first, then its fields

struct JournalEntry {
  std::string what;
  std::vector<JournalRecord> records;  // in the order they were taken
  std::optional<std::string> outcome;  // none when the repair never reported back
};

std::string FormatJournalLine(const std::vector<std::string>& fields);
// One entry's "begin" line and records (no "end" yet) / its "end" line.
std::string FormatEntryStart(const JournalEntry& entry);
std::string FormatEntryEnd(const std::string& outcome);
// A whole journal, header included, for rewriting what undo left.
std::string FormatJournal(const std::vector<JournalEntry>& entries);

// Every entry of the text, oldest first. Lines outside an entry and lines
// of no known form are skipped; a later "begin" closes an entry that had
// no "end".
std::vector<JournalEntry> ParseJournal(std::string_view text);

std::string HexBytes(const std::vector<std::uint8_t>& bytes);
// None for text that is not pairs of hex digits.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view hex);

}  // namespace vexa::host

#endif
