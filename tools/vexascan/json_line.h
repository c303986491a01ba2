// One JSON object per output line. Texts are UTF-8; a byte sequence that is
// not valid UTF-8 becomes U+FFFD, so every line is valid JSON whatever the
// engine handed over.
#ifndef VEXA_TOOLS_VEXASCAN_JSON_LINE_H
#define VEXA_TOOLS_VEXASCAN_JSON_LINE_H

#include <string>
#include <string_view>

namespace vexa::vexascan {

// The text as a quoted, escaped JSON string.
std::string JsonString(std::string_view utf8);

// A text for a text-form output line: control characters (C0, DEL, C1) get
// the escapes they have in JSON (\n, \t, \u001b, ...), so a file name
// holding a line break can neither split a line nor drive the terminal.
std::string ShownText(std::string_view utf8);

// Members in the order they are added; no check for repeated keys.
class JsonObject {
 public:
  JsonObject& Text(std::string_view key, std::string_view utf8);
  JsonObject& Integer(std::string_view key, long long value);
  JsonObject& Seconds(std::string_view key, double seconds);  // 3 decimals
  JsonObject& Boolean(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  JsonObject& Object(std::string_view key, const JsonObject& value);

  std::string Str() const { return "{" + members_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string members_;
};

}  // namespace vexa::vexascan

#endif
