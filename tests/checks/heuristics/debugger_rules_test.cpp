#include "checks/heuristics/debugger_rules.h"

#include <gtest/gtest.h>

namespace vexa::checks::heuristics {
namespace {

const text::CodePage kGbk = text::CodePage::Gbk();

TEST(DebuggerRulesTest, ProgramOfADebuggerValue) {
  struct Case {
    const char* value;
    const char* program;  // empty: nothing to check
  } cases[] = {
      // Debugging tools, named anywhere in the value, in any letter case.
      {"ntsd -d", ""},
      {"C:\\Tools\\WinDbg.exe -g", ""},
      {"\"C:\\Program Files\\Sysinternals\\procexp.exe\"", ""},
      {"c:\\x\\myprocexphelper.exe", ""},
      {"drwtsn32 -p %ld", ""},
      {"\"C:\\Program Files\\Microsoft Visual Studio\\Common\\MSDev98\\Bin\\msdev.exe\"", ""},
      // Anything else: the program it starts, lower-cased.
      {"C:\\Evil\\Svchost.exe -k", "c:\\evil\\svchost.exe"},
      {"\"C:\\Program Files\\Evil\\run.exe\" -x", "c:\\program files\\evil\\run.exe"},
      {"\"C:\\unterminated quote", "c:\\unterminated quote"},
      {"evil.exe", "evil.exe"},
      {"\"", "\""},  // a quote alone is no quoted program
      {"\"\"x", ""},
      {" leading.exe", ""},
      {"", ""},
      // Double-byte characters are kept; only single-byte letters change.
      {"C:\\\xb2\xe2\xca\xd4\\A.EXE", "c:\\\xb2\xe2\xca\xd4\\a.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SuspectDebuggerProgram(c.value, kGbk), c.program);
  }
}

TEST(DebuggerRulesTest, OnlyDriveAndNetworkPathsSkipTheLookup) {
  EXPECT_FALSE(NeedsProgramLookup("c:\\evil.exe"));
  EXPECT_FALSE(NeedsProgramLookup("c:evil.exe"));
  EXPECT_FALSE(NeedsProgramLookup("\\\\server\\share\\evil.exe"));
  EXPECT_TRUE(NeedsProgramLookup("evil.exe"));
  EXPECT_TRUE(NeedsProgramLookup("tools\\evil.exe"));
  EXPECT_TRUE(NeedsProgramLookup("\\evil.exe"));
  EXPECT_TRUE(NeedsProgramLookup("e"));
}

}  // namespace
}  // namespace vexa::checks::heuristics
