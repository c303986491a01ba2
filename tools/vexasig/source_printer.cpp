// Bytes that are all printable ASCII are written as quoted text, anything
// else as hex, so a dumped text signature stays readable.
#include "tools/vexasig/source_printer.h"

#include <algorithm>
#include <cstdio>

namespace vexa::vexasig {
namespace {

// Turns a library into text by appending to a single string passed down from block to record to
// entry to byte lines. Names and header strings are quoted with escapes, while entry bytes pick
// one form for their whole length. Both line limits count source bytes, so indentation and escapes
// can make a text line longer than 72 characters.
constexpr std::size_t kTextPerLine = 72;
constexpr std::size_t kHexPerLine = 16;

bool Printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

void AppendQuoted(std::string& out, const std::uint8_t* data, std::size_t n) {
  out += '"';
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t b = data[i];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (Printable(b)) {
      out += static_cast<char>(b);
    } else {
      // Holds backslash, x, two hex digits and the terminating null, exactly five chars.
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02X", b);
      out += esc;
    }
  }
  out += '"';
}

// The unsigned view keeps a byte such as 0xE9 as \xE9; a negative char would widen to more digits.
void AppendQuoted(std::string& out, const std::string& text) {
  AppendQuoted(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void AppendBytes(std::string& out, const std::vector<std::uint8_t>& bytes, const char* indent) {
  // Empty input writes no line at all. One unprintable byte switches every line to hex: 100
  // printable bytes give lines of 72 and 28, but 20 mixed bytes give 16 and 4.
  bool text = !bytes.empty();
  for (std::uint8_t b : bytes) text = text && Printable(b);
  std::size_t perLine = text ? kTextPerLine : kHexPerLine;
  for (std::size_t at = 0; at < bytes.size(); at += perLine) {
    std::size_t n = std::min(perLine, bytes.size() - at);
    out += indent;
    if (text) {
      AppendQuoted(out, bytes.data() + at, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[at + i]);
        out += hex;
      }
    }
    out += '\n';
  }
}

void AppendEntry(std::string& out, RecordKind kind, const SourceEntry& entry, const char* indent) {
  out += indent;
  out += "entry ";
  AppendQuoted(out, entry.name);
  if (entry.flag == 0) out += " full";
  else if (entry.flag == 1) out += " flagged";
  else out += " flag " + std::to_string(entry.flag);
  // Other kinds drop the entry's offset from the output.
  if (kind == RecordKind::Anchored || kind == RecordKind::SampledAnchored || kind == RecordKind::ByteRun)
    out += " offset " + std::to_string(entry.offset);
  out += '\n';
  // The temporary indent string lives until this call returns, so the pointer stays valid.
  AppendBytes(out, entry.bytes, (std::string(indent) + "  ").c_str());
}

void AppendRecord(std::string& out, const SourceRecord& record) {
  // A header is one line with no closing "end", and its entries and groups are not written.
  if (record.kind == RecordKind::Header) {
    out += "header " + std::to_string(record.version) + " ";
    AppendQuoted(out, record.description);
    out += ' ';
    AppendQuoted(out, record.releaseDate);
    out += '\n';
    return;
  }
  out += RecordKeyword(record.kind);
  out += '\n';
  for (const SourceEntry& entry : record.entries) AppendEntry(out, record.kind, entry, "  ");
  for (const SourceGroup& group : record.groups) {
    out += "  group";
    for (std::uint8_t b : group.key) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      out += hex;
    }
    out += '\n';
    for (const SourceEntry& member : group.members) AppendEntry(out, record.kind, member, "    ");
  }
  out += "end\n";
}

}  // namespace

std::string QuoteText(const std::string& text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

std::string PrintSource(const LibrarySource& source) {
  std::string out;
  for (const SourceBlock& block : source.blocks) {
    // Each block writes at least its keyword, so only the first finds out empty and skips the
    // blank separator line.
    out += out.empty() ? "block\n" : "\nblock\n";
    for (const SourceRecord& record : block.records) AppendRecord(out, record);
  }
  return out;
}

}  // namespace vexa::vexasig
