// The source is line based: the first word of a line says what it is, and a
// line that starts with bytes (hex pairs or quoted text) continues the entry
// above it. Errors stop the parse at the first one, naming its line.
#include "tools/vexasig/source_parser.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vexa::vexasig {
namespace {

// The flag keeps text and words apart: "ab" in quotes is two characters, while ab without them is
// the single byte 0xAB.
struct Token {
  bool quoted = false;
  std::string value;  // the word, or the bytes of quoted text
};

// Thrown by Fail and caught in ParseSource, so the methods in between need no error returns.
struct ParseError {
  int line;
  std::string message;
};

// Being noreturn, it lets ReadQuoted end without a return value and lets callers go on as if their
// check had passed.
[[noreturn]] void Fail(int line, std::string message) { throw ParseError{line, std::move(message)}; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Quoted text: the bytes between the quotes, with \\ \" \xNN \n \r \t \0.
std::size_t ReadQuoted(std::string_view line, std::size_t pos, int lineNo, std::string& out) {
  // On entry pos is at the opening quote; the value returned is the position just after the
  // closing one, where Tokenize goes on.
  ++pos;  // opening quote
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') return pos;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash that ends the line has nothing to escape, so this counts as a missing closing
    // quote.
    if (pos >= line.size()) break;
    char e = line[pos++];
    switch (e) {
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      // Takes just the one digit: \012 gives a NUL and then the characters 1 and 2, not an octal
      // value.
      case '0': out.push_back('\0'); break;
      case 'x': {
        // A digit past the end of the line counts as -1, so a cut-off \x4 fails instead of reading
        // beyond it. With both digits, \x41 gives 4 * 16 + 1 = 65.
        int hi = pos < line.size() ? HexDigit(line[pos]) : -1;
        int lo = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
        if (hi < 0 || lo < 0) Fail(lineNo, "\\x in quoted text needs two hex digits");
        out.push_back(static_cast<char>(hi * 16 + lo));
        pos += 2;
        break;
      }
      default: Fail(lineNo, std::string("unknown escape '\\") + e + "' in quoted text");
    }
  }
  Fail(lineNo, "quoted text has no closing quote");
}

// Splits a line into words and quoted texts. No space is needed between them: 4D"Z" makes two
// tokens. A '#' starts a comment except inside quotes, which ReadQuoted has consumed by then.
std::vector<Token> Tokenize(std::string_view line, int lineNo) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  while (pos < line.size()) {
    char c = line[pos];
    // The '\r' counts as a space, so files with CRLF line ends parse the same way.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{true, {}};
      pos = ReadQuoted(line, pos, lineNo, t.value);
      tokens.push_back(std::move(t));
    } else {
      // The character at pos is none of the separators here, so the word has at least one
      // character and the outer loop always moves on.
      std::size_t end = pos;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
             line[end] != '"' && line[end] != '#')
        ++end;
      tokens.push_back(Token{false, std::string(line.substr(pos, end - pos))});
      pos = end;
    }
  }
  return tokens;
}

// An odd number of digits still counts as hex, so "abc" gets the message about two digits per byte
// from AppendBytes and not the one about an unknown word.
bool IsHexWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (HexDigit(c) < 0) return false;
  return true;
}

// Adds to what out holds, so one entry or key can be put together from several tokens: 4D5A "ab"
// gives 4D 5A 61 62.
void AppendBytes(const Token& token, int lineNo, std::vector<std::uint8_t>& out) {
  if (token.quoted) {
    out.insert(out.end(), token.value.begin(), token.value.end());
    return;
  }
  if (!IsHexWord(token.value)) Fail(lineNo, "'" + token.value + "' is neither hex bytes nor quoted text");
  if (token.value.size() % 2 != 0)
    Fail(lineNo, "hex bytes need two digits each: '" + token.value + "'");
  for (std::size_t i = 0; i < token.value.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(HexDigit(token.value[i]) * 16 + HexDigit(token.value[i + 1])));
}

// Reads decimal or 0x numbers with an optional minus, so -0x10 is -16, and checks them against min
// and max, both included. `what` names the value in the messages.
std::int64_t ParseNumber(const Token& token, int lineNo, std::int64_t min, std::int64_t max, const char* what) {
  const std::string& s = token.value;
  bool negative = !s.empty() && s[0] == '-';
  std::size_t start = negative ? 1 : 0;
  int base = 10;
  // At least one character must follow the prefix. A bare "0x" stays decimal and then fails at the
  // x.
  if (s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X')) {
    base = 16;
    start += 2;
  }
  bool digitsOk = !token.quoted && start < s.size() && s.size() - start <= 16;
  std::int64_t value = 0;
  for (std::size_t i = start; digitsOk && i < s.size(); ++i) {
    int d = HexDigit(s[i]);
    // HexDigit also accepts a to f, so d >= base is what refuses 1a in a decimal number.
    if (d < 0 || d >= base) digitsOk = false;
    else value = value * base + d;
  }
  if (!digitsOk) Fail(lineNo, std::string(what) + " must be a number, got '" + s + "'");
  if (negative) value = -value;
  if (value < min || value > max)
    Fail(lineNo, std::string(what) + " must be " + std::to_string(min) + ".." + std::to_string(max) + ", got " +
                     std::to_string(value));
  return value;
}

// A NUL can get in through \0 or \x00. It is refused because names are read back from a library as
// C strings, which would end there.
std::string TextWithoutNul(const Token& token, int lineNo, const char* what) {
  if (!token.quoted) Fail(lineNo, std::string(what) + " must be quoted text, got '" + token.value + "'");
  if (token.value.find('\0') != std::string::npos) Fail(lineNo, std::string(what) + " must not contain a NUL byte");
  return token.value;
}

// The header kind is left out, since a header is a single line with values and has no 'end'.
// `kind` is set only when the result is true.
bool IsTableRecord(const std::string& word, RecordKind& kind) {
  static const RecordKind kinds[] = {RecordKind::Floating, RecordKind::Anchored, RecordKind::SampledFloating,
                                     RecordKind::SampledAnchored, RecordKind::ByteRun};
  for (RecordKind k : kinds) {
    if (word == RecordKeyword(k)) {
      kind = k;
      return true;
    }
  }
  return false;
}

bool IsSampled(RecordKind kind) { return kind == RecordKind::SampledFloating || kind == RecordKind::SampledAnchored; }

// AddEntry uses this both ways: these kinds must have an offset, the others must not.
bool TakesOffset(RecordKind kind) {
  return kind == RecordKind::Anchored || kind == RecordKind::SampledAnchored || kind == RecordKind::ByteRun;
}

// Builds the source line by line, with two pieces of state: whether a record waits for its 'end',
// and which list's last entry still takes data lines. Run moves the source out at the end, so an
// object serves for one parse.
class Parser {
 public:
  LibrarySource Run(std::string_view text) {
    int lineNo = 0;
    std::size_t pos = 0;
    // The <= lets a last line without a newline, and even an empty text, go through the loop once.
    // In "a\nb" the lines start at 0 and 2, then pos becomes 4, past the size of 3, and the loop
    // ends.
    while (pos <= text.size()) {
      std::size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      ++lineNo;
      ParseLine(Tokenize(text.substr(pos, nl - pos), lineNo), lineNo);
      pos = nl + 1;
    }
    // Names the line where the record began, as the end of the text would not help to find it.
    if (openRecord_) Fail(Record().line, std::string(RecordKeyword(Record().kind)) + " record has no 'end'");
    if (source_.blocks.empty()) Fail(1, "source holds no block");
    return std::move(source_);
  }

 private:
  void ParseLine(const std::vector<Token>& tokens, int lineNo) {
    if (tokens.empty()) return;
    const Token& first = tokens[0];
    RecordKind kind;
    // Bytes are tested before keywords, so a line that starts with a hex word or quoted text is
    // always data for the entry above.
    if (first.quoted || IsHexWord(first.value)) {
      ContinueEntry(tokens, lineNo);
    } else if (first.value == "block") {
      NoArguments(tokens, lineNo);
      RequireNoOpenRecord("block", lineNo);
      source_.blocks.push_back(SourceBlock{{}, lineNo});
    } else if (first.value == "header") {
      RequireNoOpenRecord("header", lineNo);
      AddHeader(tokens, lineNo);
    } else if (IsTableRecord(first.value, kind)) {
      NoArguments(tokens, lineNo);
      RequireNoOpenRecord(first.value.c_str(), lineNo);
      SourceRecord record;
      record.kind = kind;
      record.line = lineNo;
      CurrentBlock(lineNo).records.push_back(std::move(record));
      // From here until 'end', group, entry and data lines belong to this record, and block,
      // header and other record lines are refused.
      openRecord_ = true;
    } else if (first.value == "group") {
      AddGroup(tokens, lineNo);
    } else if (first.value == "entry") {
      AddEntry(tokens, lineNo);
    } else if (first.value == "end") {
      NoArguments(tokens, lineNo);
      if (!openRecord_) Fail(lineNo, "'end' without an open record");
      // Checks the length of the record's last entry, which no later entry or group will do, and
      // stops data lines after 'end' from being added to it.
      CloseEntry();
      openRecord_ = false;
    } else {
      Fail(lineNo, "unknown word '" + first.value + "'");
    }
  }

  void NoArguments(const std::vector<Token>& tokens, int lineNo) {
    if (tokens.size() > 1) Fail(lineNo, "unexpected '" + tokens[1].value + "' after '" + tokens[0].value + "'");
  }

  void RequireNoOpenRecord(const char* word, int lineNo) {
    if (!openRecord_) return;
    Fail(lineNo, std::string("'") + word + "' inside the " + RecordKeyword(Record().kind) + " record of line " +
                     std::to_string(Record().line) + "; close it with 'end' first");
  }

  SourceBlock& CurrentBlock(int lineNo) {
    // Records before the first 'block' line open the first block.
    if (source_.blocks.empty()) source_.blocks.push_back(SourceBlock{{}, lineNo});
    return source_.blocks.back();
  }

  // Needs a record to exist. While openRecord_ is true this is the open one, because no block or
  // record can be added before its 'end'.
  SourceRecord& Record() { return source_.blocks.back().records.back(); }

  // A header is complete on its line, so openRecord_ stays false and no 'end' follows.
  void AddHeader(const std::vector<Token>& tokens, int lineNo) {
    if (tokens.size() != 4) Fail(lineNo, "header needs VERSION \"DESCRIPTION\" \"RELEASE DATE\"");
    SourceRecord record;
    record.kind = RecordKind::Header;
    record.line = lineNo;
    record.version = static_cast<std::int32_t>(ParseNumber(tokens[1], lineNo, INT32_MIN, INT32_MAX, "version"));
    record.description = TextWithoutNul(tokens[2], lineNo, "description");
    record.releaseDate = TextWithoutNul(tokens[3], lineNo, "release date");
    CurrentBlock(lineNo).records.push_back(std::move(record));
  }

  void AddGroup(const std::vector<Token>& tokens, int lineNo) {
    if (!openRecord_ || !IsSampled(Record().kind)) Fail(lineNo, "'group' outside a sampled record");
    // Must come before the push_back below: openEntry_ may point at the member list of the last
    // group, and growing `groups` can move that list.
    CloseEntry();
    if (Record().groups.size() == kMaxRecordCount)
      Fail(lineNo, "record holds more than " + std::to_string(kMaxRecordCount) + " groups");
    std::vector<std::uint8_t> key;
    // The key may be split into tokens and mix both forms: A0 "bcde" is 1 + 4 = 5 bytes.
    for (std::size_t i = 1; i < tokens.size(); ++i) AppendBytes(tokens[i], lineNo, key);
    if (key.size() != 5) Fail(lineNo, "sample key must be exactly 5 bytes, got " + std::to_string(key.size()));
    SourceGroup group;
    std::copy(key.begin(), key.end(), group.key.begin());
    group.line = lineNo;
    Record().groups.push_back(std::move(group));
  }

  // Reads a quoted name, then the profile and offset in either order, then bytes, if there are
  // some on the same line. The entry goes to the record itself or, in a sampled record, to its
  // last group.
  void AddEntry(const std::vector<Token>& tokens, int lineNo) {
    if (!openRecord_) Fail(lineNo, "'entry' outside a record");
    // Judges the previous entry first, so an error in its length is reported before errors on this
    // line.
    CloseEntry();
    RecordKind kind = Record().kind;
    std::vector<SourceEntry>* list = &Record().entries;
    std::size_t limit = kMaxRecordCount;
    if (IsSampled(kind)) {
      if (Record().groups.empty()) Fail(lineNo, "'entry' before the first 'group' of a sampled record");
      list = &Record().groups.back().members;
      limit = kMaxGroupMembers;
    }
    // Tested before the entry is added, and the list grows by one at a time, so == is enough: a
    // group takes its 127th member and refuses the 128th.
    if (list->size() == limit)
      Fail(lineNo, std::string(IsSampled(kind) ? "group" : "record") + " holds more than " + std::to_string(limit) +
                       " entries");
    if (tokens.size() < 2 || !tokens[1].quoted) Fail(lineNo, "entry needs a quoted name first");

    SourceEntry entry;
    entry.line = lineNo;
    entry.name = TextWithoutNul(tokens[1], lineNo, "name");
    bool hasFlag = false, hasOffset = false;
    std::size_t i = 2;
    // Stops at the first token that is quoted or is not an option word; the rest of the line is
    // then data. None of the option words can be mistaken for hex bytes, as each has a letter
    // beyond f.
    for (; i < tokens.size() && !tokens[i].quoted; ++i) {
      const std::string& word = tokens[i].value;
      if (word != "full" && word != "flagged" && word != "flag" && word != "offset") break;
      // full, flagged and flag N share one mark, so "full flagged" is refused as well as "full
      // full".
      if ((word == "offset" ? hasOffset : hasFlag)) Fail(lineNo, word == "offset" ? "offset given twice" : "profile given twice");
      if (word == "offset" || word == "flag") {
        if (i + 1 >= tokens.size()) Fail(lineNo, "'" + word + "' needs a number");
        // Moves on to the number, which ParseNumber reads below; the loop's own ++i then steps
        // past it.
        ++i;
      }
      if (word == "offset") {
        hasOffset = true;
        entry.offset = kind == RecordKind::ByteRun
                           ? ParseNumber(tokens[i], lineNo, 0, kMaxRunOffset, "byte run offset")
                           : ParseNumber(tokens[i], lineNo, kMinAnchoredOffset, kMaxAnchoredOffset, "anchored offset");
      } else {
        hasFlag = true;
        // full is 0 and flagged is 1, while flag N keeps another value as it is, so a library's
        // own flag byte can be written exactly.
        entry.flag = word == "full" ? 0 : word == "flagged" ? 1
                                        : static_cast<std::uint8_t>(ParseNumber(tokens[i], lineNo, 0, 255, "flag"));
      }
    }
    if (!hasFlag) Fail(lineNo, "entry needs a profile: full, flagged or flag N");
    if (TakesOffset(kind) && !hasOffset) Fail(lineNo, std::string(RecordKeyword(kind)) + " entry needs 'offset N'");
    if (!TakesOffset(kind) && hasOffset) Fail(lineNo, std::string(RecordKeyword(kind)) + " entry takes no offset");
    for (; i < tokens.size(); ++i) AppendBytes(tokens[i], lineNo, entry.bytes);
    list->push_back(std::move(entry));
    // Points to the list and not to the entry, so ContinueEntry and CloseEntry take its back().
    // The pointer stays valid because CloseEntry clears it before a group or record is added.
    openEntry_ = list;
  }

  // There is no length check here; too many bytes are reported only when the entry closes, with
  // the line where the entry began.
  void ContinueEntry(const std::vector<Token>& tokens, int lineNo) {
    if (!openEntry_) Fail(lineNo, "bytes outside an entry");
    for (const Token& t : tokens) AppendBytes(t, lineNo, openEntry_->back().bytes);
  }

  // An entry's bytes may go on over several lines, so its length is judged
  // when the next entry, group or 'end' comes.
  void CloseEntry() {
    // With no entry open there is nothing to judge, so callers need not ask: the first entry of a
    // record and an empty record both end up here.
    if (!openEntry_) return;
    const SourceEntry& entry = openEntry_->back();
    openEntry_ = nullptr;
    std::size_t n = entry.bytes.size();
    // The record's kind decides the rule: a run may have 0 to 65535 bytes, a pattern must have
    // exactly 64.
    if (Record().kind == RecordKind::ByteRun) {
      if (n > kMaxRunLength)
        Fail(entry.line, "byte run must be at most " + std::to_string(kMaxRunLength) + " bytes, got " + std::to_string(n));
    } else if (n != kPatternLength) {
      Fail(entry.line, "pattern must be exactly 64 bytes, got " + std::to_string(n));
    }
  }

  LibrarySource source_;
  bool openRecord_ = false;
  std::vector<SourceEntry>* openEntry_ = nullptr;  // the list whose last entry takes data lines
};

}  // namespace

// Turns a thrown ParseError into text of the form name:12: message. The source is assigned only
// when Run returns, so after an error the outcome holds no half-parsed one. Other exceptions, such
// as a failed allocation, pass through to the caller.
ParseOutcome ParseSource(std::string_view text, std::string_view fileName) {
  ParseOutcome outcome;
  try {
    outcome.source = Parser().Run(text);
    outcome.ok = true;
  } catch (const ParseError& e) {
    outcome.error = std::string(fileName) + ":" + std::to_string(e.line) + ": " + e.message;
  }
  return outcome;
}

}  // namespace vexa::vexasig
