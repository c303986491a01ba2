/*
 * Turns values into pieces of output that cannot break a line: quoted JSON strings, or plain text
 * with control characters made visible. Both text forms share the same control escapes, but only
 * the JSON form checks UTF-8 and replaces bad bytes. JsonObject collects finished "key":value
 * pairs in one string, with Key writing the separator before each value, and Str adds the braces
 * at the end.
 */
#include "tools/vexascan/json_line.h"

#include <cstdint>
#include <cstdio>

namespace vexa::vexascan {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t n;
  std::uint32_t cp;
  if (b0 < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms. The lead byte's payload
  // bits start cp, and each later byte adds six: E2 82 AC goes 0x2, 0x82, 0x20AC.
  if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; cp = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; cp = b0 & 0x07; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Two-byte forms need no test here, since C2 already gives at least 0x80. E0 80 80 is refused as
  // overlong, and F4 90 80 80 as 0x110000.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

void AppendUnicodeEscape(unsigned code, std::string& out) {
  // Backslash, u, four digits and the terminator take 7 bytes. The callers pass single byte
  // values, so four digits are enough.
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", code);
  out += buf;
}

// The JSON escape of a control character (C0 or DEL), or false for any other.
bool AppendControlEscape(unsigned char c, std::string& out) {
  switch (c) {
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    default:
      if (c >= 0x20 && c != 0x7F) return false;
      AppendUnicodeEscape(c, out);
      return true;
  }
}

}  // namespace

std::string ShownText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // C1 controls (U+0080 to U+009F, C2 80 to C2 9F) act on terminals too.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(s[i + 1]) >= 0x80) {
      AppendUnicodeEscape(static_cast<unsigned char>(s[++i]), out);
    } else if (!AppendControlEscape(c, out)) {
      // Quotes, backslashes and other bytes from 0x80 up pass unchanged. The result is for reading
      // and cannot be turned back into the source text.
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = Utf8SequenceLength(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
        // Skips only the one bad byte, so good text after it survives: E2 82 41 gives two U+FFFD
        // and then "A".
        ++i;
      } else {
        out.append(s, i, n);
        i += n;
      }
      continue;
    }
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (!AppendControlEscape(c, out)) out += static_cast<char>(c);
    ++i;
  }
  out += '"';
  return out;
}

// Must come before each value. An empty members_ means this is the first member, which takes no
// comma.
void JsonObject::Key(std::string_view key) {
  if (!members_.empty()) members_ += ',';
  members_ += JsonString(key);
  members_ += ':';
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view utf8) {
  Key(key);
  members_ += JsonString(utf8);
  return *this;
}

JsonObject& JsonObject::Integer(std::string_view key, long long value) {
  Key(key);
  members_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Seconds(std::string_view key, double seconds) {
  char buf[32];
  // Written as a bare number: 1.23456 becomes 1.235 and 2 becomes 2.000.
  std::snprintf(buf, sizeof buf, "%.3f", seconds);
  Key(key);
  members_ += buf;
  return *this;
}

JsonObject& JsonObject::Boolean(std::string_view key, bool value) {
  Key(key);
  members_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
  Key(key);
  members_ += "null";
  return *this;
}

JsonObject& JsonObject::Object(std::string_view key, const JsonObject& value) {
  Key(key);
  // Copies the nested object's text as it is now, so members added to it later do not show up
  // here.
  members_ += value.Str();
  return *this;
}

}  // namespace vexa::vexascan
