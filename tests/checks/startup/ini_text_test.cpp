/*
 * Checks the text rules behind the win.ini and system.ini checks on plain strings, without a
 * registry, a file or a running program. Profile values are split into tokens and joined again for
 * the report, while system.ini text goes through the line reader and each piece is then searched
 * for a shell value. The cases use the GBK code page, because its trail bytes can equal ASCII
 * letters that upper-casing or searching must leave alone.
 */
#include "checks/startup/ini_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::checks {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const text::CodePage kGbk = text::CodePage::Gbk();

TEST(IniTextTest, ProfileTokensAreTrimmedUpperCasedAndSplitAtSpaces) {
  EXPECT_THAT(ProfileTokens("  a.exe   b.com ", kGbk), ElementsAre("A.EXE", "B.COM"));
  EXPECT_THAT(ProfileTokens("\tc:\\x\\y.exe\r\n", kGbk), ElementsAre("C:\\X\\Y.EXE"));
  EXPECT_THAT(ProfileTokens("a.exe\tb.com", kGbk), ElementsAre("A.EXE\tB.COM")) << "a tab separates nothing";
  EXPECT_THAT(ProfileTokens("   ", kGbk), IsEmpty());
  EXPECT_THAT(ProfileTokens("", kGbk), IsEmpty());
  // 0x61 is 'a' on its own but here the trail byte of a GBK character, so only the "exe" after it
  // changes case.
  EXPECT_THAT(ProfileTokens("\xC4\x61.exe x", kGbk), ElementsAre("\xC4\x61.EXE", "X"));
}

TEST(IniTextTest, JoinedTextEndsWithASpace) {
  EXPECT_EQ(JoinedWithSpaces({"C:\\WINDOWS\\FOO.EXE"}), "C:\\WINDOWS\\FOO.EXE ");
  EXPECT_EQ(JoinedWithSpaces({"A", "B"}), "A B ");
  EXPECT_EQ(JoinedWithSpaces({}), "");
}

// Feeds the chunks in order and collects what the callback receives. Finish must come last: it
// hands out a final line without a line end, such as "last" below. Each piece is copied into a
// string, since the view need not outlive the callback.
std::vector<std::string> Pieces(const std::vector<std::string>& chunks) {
  std::vector<std::string> pieces;
  TextLinePieces reader([&](std::string_view piece) { pieces.emplace_back(piece); });
  for (const std::string& chunk : chunks) reader.Feed(chunk);
  reader.Finish();
  return pieces;
}

TEST(IniTextTest, LinesArriveWithoutTheirEndsInPiecesOfAtMost1023Bytes) {
  EXPECT_THAT(Pieces({"[boot]\r\nshell=a\r\n\r\nlast"}), ElementsAre("[boot]", "shell=a", "", "last"));
  EXPECT_THAT(Pieces({"one\r", "\ntwo\n", "three"}), ElementsAre("one", "two", "three")) << "CR LF across chunks";
  EXPECT_THAT(Pieces({"a\rb\r"}), ElementsAre("a\rb\r")) << "a lone CR is no line end";
  EXPECT_THAT(Pieces({""}), IsEmpty());
  // 1033 bytes: the first piece takes 1023, the other 10 wait for the line feed.
  const std::string longLine(1023 + 10, 'x');
  EXPECT_THAT(Pieces({longLine + "\nnext"}),
              ElementsAre(std::string(1023, 'x'), std::string(10, 'x'), "next"));
  // A line of exactly the piece size ends its piece; its line end then ends an empty one.
  EXPECT_THAT(Pieces({std::string(1023, 'y') + "\r\nz"}), ElementsAre(std::string(1023, 'y'), "", "z"));
}

TEST(IniTextTest, ShellValueIsTheTextAfterTheFirstShellEqualsInAnyLine) {
  struct Case {
    const char* line;
    bool found;
    const char* value;
  } cases[] = {
      {"shell=Explorer.exe", true, "EXPLORER.EXE"},
      {"SHELL=evil.exe", true, "EVIL.EXE"},
      {";shell=commented.exe", true, "COMMENTED.EXE"},
      {"  Shell=a.exe shell=b.exe", true, "A.EXE SHELL=B.EXE"},
      {"myshell=x.exe", true, "X.EXE"},
      {"shell=", true, ""},
      {"shell = x.exe", false, ""},
      {"[boot]", false, ""},
      {"shell=x.exe\r", true, "X.EXE"},
      {"shell=c:\\\xD5\x5C.exe", true, "C:\\\xD5\x5C.EXE"},
      // "\xC4\x53" ends in the byte of 'S': no match inside the character.
      {"\xC4\x53HELL=x", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A marker value shows that a found but empty shell= really sets the string to "". When
    // nothing is found, the content is left unchecked.
    std::string value = "untouched";
    EXPECT_EQ(ShellValueOfLine(c.line, kGbk, &value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace vexa::checks
