/*
 * Writes journal entries as escaped, tab-separated lines with a check at the end, and reads such
 * text back into entries. Writing goes from a field list through Escape and LineCheck to one line;
 * reading cuts the text at line feeds, has WholeFields judge the line and lets ParseJournal place
 * it in an entry. The header has to come first, because its version decides how later lines are
 * judged. Nothing is remembered between calls, so an entry's start and end can be formatted apart
 * and appended in turn.
 */
#include "tools/host/repair_journal_format.h"

namespace vexa::host {

namespace {

constexpr std::string_view kHeader = "vexascan repair journal 2";
constexpr std::string_view kHeaderVersion1 = "vexascan repair journal 1";
// Lower case matters: checks are compared as text, so other digits here would stop checks already
// written from matching.
constexpr char kDigits[] = "0123456789abcdef";

// Leaves no raw tab or line end in a field, so those bytes can only be separators. The backslash
// is doubled so that C:\temp does not come back with a tab in it.
std::string Escape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// An unknown escape keeps its character; a lone backslash at the end stays.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char c = field[++i];
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

// Gives at least one field, even for an empty line; ParseJournal relies on that when it looks at
// field 0.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    // Unescaping after the cut keeps a tab inside a field from splitting it.
    fields.push_back(Unescape(line.substr(0, tab)));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// FNV-1a: not a defence against a crafted line (undo judges every record on
// its own), only a sure sign of one that was cut or damaged.
std::string LineCheck(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  // Without the cast, bytes above 127 would be sign-extended where char is signed, and the check
  // would differ between platforms.
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  std::string check = "~";
  for (int shift = 28; shift >= 0; shift -= 4) check += kDigits[(hash >> shift) & 15];
  return check;
}

// The line's fields when it reads whole (version 2: its check matches).
std::optional<std::vector<std::string>> WholeFields(std::string_view line, int version, bool terminated) {
  if (version == 1) {
    if (!terminated) return std::nullopt;  // the one line a cut journal ends in
    return SplitFields(line);
  }
  // The check follows the last raw tab and covers the still escaped text before it, so it is
  // compared before anything is unescaped.
  const std::size_t tab = line.rfind('\t');
  if (tab == std::string_view::npos || line.substr(tab + 1) != LineCheck(line.substr(0, tab))) return std::nullopt;
  return SplitFields(line.substr(0, tab));
}

}  // namespace

std::string FormatJournalLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += Escape(fields[i]);
  }
  return line + '\t' + LineCheck(line) + "\r\n";
}

std::string FormatEntryStart(const JournalEntry& entry) {
  std::string text = FormatJournalLine({"begin", entry.what});
  for (const JournalRecord& record : entry.records) text += FormatJournalLine(record);
  return text;
}

std::string FormatEntryEnd(const std::string& outcome) { return FormatJournalLine({"end", outcome}); }

std::string FormatJournal(const std::vector<JournalEntry>& entries) {
  std::string text = std::string(kHeader) + "\r\n";
  for (const JournalEntry& entry : entries) {
    text += FormatEntryStart(entry);
    // An entry without an outcome gets no end line and so reads back without one. A damaged record
    // is written as an ordinary line with a valid check, and reads back as the same record.
    if (entry.outcome) text += FormatEntryEnd(*entry.outcome);
  }
  return text;
}

std::optional<int> JournalVersion(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line == kHeader) return 2;
  if (line == kHeaderVersion1) return 1;
  return std::nullopt;
}

std::optional<ParsedJournal> ParseJournal(std::string_view text) {
  ParsedJournal journal;
  bool first = true;
  bool open = false;     // the last entry takes records
  bool strays = false;   // ... and is the one made for lines outside an entry
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const bool terminated = newline != std::string_view::npos;
    std::string_view line = text.substr(0, newline);
    // An unterminated last line takes all that is left, which ends the loop.
    text.remove_prefix(terminated ? newline + 1 : text.size());
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      const std::optional<int> version = JournalVersion(line);
      if (!version) return std::nullopt;
      journal.version = *version;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    std::optional<std::vector<std::string>> fields = WholeFields(line, journal.version, terminated);
    // Version 1 wrote its header again into no journal, but skipped it.
    if (journal.version == 1 && fields && fields->size() == 1 && (*fields)[0] == kHeaderVersion1) continue;
    if (fields && fields->size() == 2 && (*fields)[0] == "begin") {
      journal.entries.push_back({(*fields)[1], {}, std::nullopt});
      open = true;
      strays = false;
      continue;
    }
    // An end line with no real entry open falls through and is kept as a damaged record.
    if (fields && open && !strays && fields->size() == 2 && (*fields)[0] == "end") {
      journal.entries.back().outcome = (*fields)[1];
      open = false;
      continue;
    }
    const bool inPlace = fields && open && !strays && (*fields)[0] != "begin" && (*fields)[0] != "end";
    // Consecutive stray lines share one entry: after begin, end, x, y the journal has two entries,
    // the second holding x and y as damaged records.
    if (!inPlace && !open) {
      journal.entries.push_back({std::string(), {}, std::nullopt});
      open = strays = true;
    }
    journal.entries.back().records.push_back(inPlace ? std::move(*fields)
                                                     : JournalRecord{kDamagedRecord, std::string(line)});
  }
  if (first) return std::nullopt;
  return journal;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view hex) {
  // An odd length would make the loop read past the last digit. Empty text passes and gives an
  // empty list, not none.
  if (hex.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Either case is accepted: "fF" gives 15 * 16 + 15 = 255.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace vexa::host
