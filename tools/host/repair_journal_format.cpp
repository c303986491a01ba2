#include "tools/host/repair_journal_format.h"

namespace vexa::host {

namespace {

constexpr std::string_view kHeader = "vexascan repair journal 1";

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

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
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

}  // namespace

std::string FormatJournalLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += Escape(fields[i]);
  }
  return line + "\r\n";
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
    if (entry.outcome) text += FormatEntryEnd(*entry.outcome);
  }
  return text;
}

std::vector<JournalEntry> ParseJournal(std::string_view text) {
  std::vector<JournalEntry> entries;
  bool open = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // Judged on the unescaped fields, as every other line is: "vexa\scan..."
    // is the header too.
    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() == 1 && fields[0] == kHeader) continue;
    if (fields[0] == "begin") {
      entries.push_back({fields.size() > 1 ? fields[1] : std::string(), {}, std::nullopt});
      open = true;
    } else if (!open) {
      continue;
    } else if (fields[0] == "end") {
      entries.back().outcome = fields.size() > 1 ? fields[1] : std::string();
      open = false;
    } else {
      entries.back().records.push_back(std::move(fields));
    }
  }
  return entries;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace vexa::host
