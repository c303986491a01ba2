// The repair journal's text: what vexascan is about to change, written
// before each repair so that `vexascan undo` can put it back.
//
//   vexascan repair journal 2
//   begin <TAB> what the repair is about (shown by undo) <TAB> ~check
//   <kind> <TAB> field <TAB> field ... <TAB> ~check   the old state, one record a line
//   end <TAB> done | scheduled | failed <TAB> ~check  the outcome, once known
//
// Fields are UTF-8 (names as the system spells them in UTF-16, so any name
// survives) with backslash, tab, CR and LF escaped. "~check" is eight hex
// digits over the rest of the line: a line cut short or damaged on disk is
// told apart from a whole one, and is kept but never acted on.
//
// Journals of version 1 have fields in the ANSI code page and no checks;
// they are still read (a line without its line end is the cut one), and
// the caller turns their fields into UTF-8.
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

// The kind of a record kept as the text of a line that did not read whole
// (or stood outside any entry); its one field is that line.
inline constexpr char kDamagedRecord[] = "damaged";

struct JournalEntry {
  std::string what;
  std::vector<JournalRecord> records;  // in the order they were taken
  std::optional<std::string> outcome;  // none when the repair never reported back
};

struct ParsedJournal {
  int version = 2;  // 1: fields in the ANSI code page
  std::vector<JournalEntry> entries;
};

std::string FormatJournalLine(const std::vector<std::string>& fields);
// One entry's "begin" line and records (no "end" yet) / its "end" line.
std::string FormatEntryStart(const JournalEntry& entry);
std::string FormatEntryEnd(const std::string& outcome);
// A whole journal, header included, for rewriting what undo left.
std::string FormatJournal(const std::vector<JournalEntry>& entries);

// None for a text that is not a repair journal of a known version: it does
// not start with the header line. Otherwise every entry, oldest first; a
// later "begin" closes an entry that had no "end"; a line that does not
// read whole, or stands outside an entry, becomes a damaged record (of an
// entry with an empty `what` when no entry is open).
std::optional<ParsedJournal> ParseJournal(std::string_view text);
// The version of the journal the text starts with, judged by its first line
// (the start of a file is enough); none when it is no journal's header.
std::optional<int> JournalVersion(std::string_view text);

std::string HexBytes(const std::vector<std::uint8_t>& bytes);
// None for text that is not pairs of hex digits.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view hex);

}  // namespace vexa::host

#endif
