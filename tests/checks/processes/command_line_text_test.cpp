/*
 * Tests the text steps that turn a command line into program paths to try, with no file system
 * involved. StripCommandPrefixes removes or replaces leading markers, RundllTarget swaps a
 * rundll32 line for the DLL it names, and ExecutableCandidates lists the possible paths, shortest
 * first. Each step takes the text the one before it yields, so quotes kept by RundllTarget are
 * dealt with by the last.
 */
#include "checks/processes/command_line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::checks {
namespace {

const text::CodePage& Cp() {
  static const text::CodePage cp = text::CodePage::Gbk();
  return cp;
}

// The Windows folder is passed with its trailing backslash, which stands in for the one ending
// "\SystemRoot\".
TEST(StripCommandPrefixes, EachPrefixInTurn) {
  struct Case {
    const char* line;
    const char* stripped;
  } cases[] = {
      {"\\??\\C:\\a\\b.exe", "C:\\a\\b.exe"},
      {"REM c:\\x.exe /y", "c:\\x.exe /y"},
      {"\\SystemRoot\\System32\\smss.exe", "C:\\WINDOWS\\System32\\smss.exe"},
      {"%systemroot%\\system32\\rundll32.exe a", "C:\\WINDOWS\\system32\\rundll32.exe a"},
      {"rem \\SystemRoot\\System32\\x.exe", "C:\\WINDOWS\\System32\\x.exe"},
      {"\\??\\rem x.exe", "x.exe"},               // the steps follow one another
      {"rem \\??\\x.exe", "\\??\\x.exe"},         // ... in their order only
      {"\\??\\", ""},
      {"system32", "system32"},                   // the backslash belongs to the prefix
      {"notepad.exe", "notepad.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StripCommandPrefixes(c.line, "C:\\WINDOWS\\", Cp()), c.stripped);
  }
}

// The program name may stand anywhere in the line and in any case, but must be followed by a
// blank: a bare "rundll32.exe" comes back unchanged.
TEST(RundllTarget, TheDllBeforeItsEntryName) {
  struct Case {
    const char* line;
    const char* target;
  } cases[] = {
      {"RUNDLL32.EXE C:\\x\\evil.dll,Start /q", "C:\\x\\evil.dll"},
      {"c:\\windows\\rundll32.exe c:\\a.DLL,b", "c:\\a.DLL"},
      {"rundll32.exe c:\\a.ocx,b", "c:\\a.ocx,b"},        // no ".dll": everything after it
      {"rundll32.exe c:\\a.dll b", "c:\\a.dll b"},        // no comma after ".dll"
      {"rundll32 c:\\a.dll,b", "rundll32 c:\\a.dll,b"},   // without ".exe " nothing changes
      {"rundll32.exe", "rundll32.exe"},
      {"x rundll32.exe \"c:\\p q\\a.dll\",e", "\"c:\\p q\\a.dll\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RundllTarget(c.line, Cp()), c.target);
  }
}

TEST(ExecutableCandidates, QuotedOnceUnquotedGrowing) {
  using List = std::vector<std::string>;
  EXPECT_EQ(ExecutableCandidates("\"C:\\Program Files\\a.exe\" -x", Cp()), List{"C:\\Program Files\\a.exe"});
  // Without a closing quote the rest of the line is the one candidate.
  EXPECT_EQ(ExecutableCandidates("\"C:\\open", Cp()), List{"C:\\open"});
  EXPECT_EQ(ExecutableCandidates("C:\\My App\\Big Tool.exe -q", Cp()),
            (List{"C:\\My", "C:\\My App\\Big", "C:\\My App\\Big Tool.exe", "C:\\My App\\Big Tool.exe -q"}));
  // Each blank ends a candidate, so the second of two in a row gives "a " with the first blank
  // still on it.
  EXPECT_EQ(ExecutableCandidates("a  b", Cp()), (List{"a", "a ", "a  b"}));
  EXPECT_EQ(ExecutableCandidates("a\tb", Cp()), (List{"a", "a\tb"}));
  EXPECT_EQ(ExecutableCandidates("notepad", Cp()), List{"notepad"});
}

TEST(ExecutableCandidates, AtMost259CharactersNeverSplittingACharacter) {
  // No blank means a single candidate, cut to 259 bytes.
  const std::string long_line(300, 'a');
  EXPECT_EQ(ExecutableCandidates(long_line, Cp()), std::vector<std::string>{std::string(259, 'a')});
  // A double-byte character across the 259th byte is left out whole.
  const std::string mixed = std::string(258, 'a') + "\xD6\xD0" + "bc";
  // Byte 259 is the lead byte 0xD6 and its trail byte would be the 260th, so the cut moves back to
  // 258.
  EXPECT_EQ(ExecutableCandidates(mixed, Cp()), std::vector<std::string>{std::string(258, 'a')});
}

}  // namespace
}  // namespace vexa::checks
