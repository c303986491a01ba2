/*
 * These tests pin the exact bytes of the output writers. JsonString gives a quoted JSON string and
 * replaces bytes that are not UTF-8, ShownText gives unquoted text for one line, and JsonObject
 * joins members into an object. Most inputs are spelled as hex bytes, so the result does not
 * depend on the source file's encoding.
 */
#include "tools/vexascan/json_line.h"

#include <gtest/gtest.h>

namespace vexa::vexascan {
namespace {

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsUtf8) {
  // The explicit length 5 keeps the embedded null and the x after it. 0x7F is expected escaped
  // too, although JSON would allow it as it is.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"C:\\TEMP\\a.exe", R"("C:\\TEMP\\a.exe")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\nb\rc\td\b\f", R"("a\nb\rc\td\b\f")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
      {"\xE6\x9C\xA8\xE9\xA9\xAC", "\"\xE6\x9C\xA8\xE9\xA9\xAC\""},    // UTF-8 木马 kept
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                    // four-byte form kept
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(JsonString, ReplacesBytesThatAreNotUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Each bad byte gets its own U+FFFD, not each bad sequence: the cut-off E6 9C gives two and the
  // surrogate ED A0 80 three. Reading resumes right after, so the x behind a lone 80 survives.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xB2\xA1\xB6\xBE", fffd + fffd + fffd + fffd},  // GBK 病毒 that skipped conversion
      {"a\xE6\x9C", "a" + fffd + fffd},                  // cut short at the end
      {"\xC0\xAF", fffd + fffd},                         // overlong '/'
      {"\xE0\x80\xAF", fffd + fffd + fffd},              // overlong three-byte form
      {"\xED\xA0\x80", fffd + fffd + fffd},              // UTF-16 surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},   // past U+10FFFF
      {"\x80x", fffd + "x"},                             // lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), "\"" + c.out + "\"") << testing::PrintToString(c.in);
}

TEST(ShownText, EscapesControlCharactersOnlySoALineStaysOneLine) {
  // C2 9B decodes to U+009B, a control, while C2 A0 is U+00A0 and stays, so the lead byte alone
  // cannot decide. The literal before "2J" is split because the hex escape would otherwise take in
  // the 2.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"C:\\TEMP\\a \"b\".exe", "C:\\TEMP\\a \"b\".exe"},  // backslashes and quotes stay
      {"new\nline.txt", R"(new\nline.txt)"},
      {"a\rb\tc", R"(a\rb\tc)"},
      {"\x1b[31mred", R"(\u001b[31mred)"},                      // no terminal escape gets through
      {"\x7f", R"(\u007f)"},
      {"csi\xC2\x9B" "2J", R"(csi\u009b2J)"},                   // C1 control U+009B
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},                          // U+00A0 is no control
      {"F\xC5\x91tan\xC3\xBAs\xC3\xADtv\xC3\xA1ny", "F\xC5\x91tan\xC3\xBAs\xC3\xADtv\xC3\xA1ny"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(JsonObject, KeepsMembersInOrderWithTheirTypes) {
  JsonObject inner;
  inner.Integer("Type", 1).Null("Action");
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int.
  // Seconds rounds to three decimals, so 1.23456 becomes 1.235.
  const std::string line = JsonObject()
                               .Text("event", "found")
                               .Integer("Root", -2147483647 - 1)
                               .Seconds("seconds", 1.23456)
                               .Boolean("stopped", false)
                               .Object("properties", inner)
                               .Str();
  EXPECT_EQ(line,
            R"({"event":"found","Root":-2147483648,"seconds":1.235,"stopped":false,)"
            R"("properties":{"Type":1,"Action":null}})");
  // Without members there are just the braces.
  EXPECT_EQ(JsonObject().Str(), "{}");
}

}  // namespace
}  // namespace vexa::vexascan
