/*
 * Checks the table of known programs and the two lookups over it. The table is walked up to its
 * terminator, counted by kind and pinned at the rows where one block ends and the next begins.
 * Path lookups go through Known, which supplies two fixed folders in place of the machine's own,
 * while name lookups take neither a folder nor a kind. Both kinds of lookup get the GBK code page
 * from Cp, which governs how letters are case-folded.
 */
#include "checks/processes/known_programs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vexa::checks {
namespace {

const text::CodePage& Cp() {
  static const text::CodePage cp = text::CodePage::Gbk();
  return cp;
}

constexpr char kSystem[] = "C:\\WINDOWS\\system32\\";
constexpr char kWindows[] = "C:\\WINDOWS\\";

// The name is what follows the last backslash byte, or the whole path when there is none. The
// search goes byte by byte, so a GBK character with trail byte 0x5C would split the path wrongly;
// paths given here must be plain ASCII.
bool Known(const std::string& path, std::uint32_t mask) {
  const std::size_t slash = path.find_last_of('\\');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return LookupKnownProgram({path, name, kSystem, kWindows}, mask, Cp());
}

TEST(KnownProgramTable, HoldsEveryRowInOrderWithNoNameTwice) {
  std::size_t rows = 0;
  std::size_t modules = 0, processes = 0, both = 0, anywhere = 0;
  // A null fileName ends the table. Comparing a row with the rows before it is enough to cover
  // each pair once.
  for (const KnownProgramEntry* row = KnownProgramTable; row->fileName; ++row, ++rows) {
    if (row->kind == KnownModule) ++modules;
    if (row->kind == KnownProcess) ++processes;
    if (row->kind == (KnownProcess | KnownModule)) ++both;
    if (row->folder[0] == '\0') ++anywhere;
    for (const KnownProgramEntry* other = KnownProgramTable; other != row; ++other)
      EXPECT_NE(text::Upper(other->fileName, Cp()), text::Upper(row->fileName, Cp())) << row->fileName;
  }
  // The three kind counts add up to the rows, 188 + 213 + 1 = 402, so no row has another kind or
  // none.
  EXPECT_EQ(rows, 402u);
  EXPECT_EQ(modules, 188u);
  EXPECT_EQ(processes, 213u);  // 56 processes and 157 harmless programs
  EXPECT_EQ(both, 1u);
  EXPECT_EQ(anywhere, 159u);   // explorer.exe, soundman.exe and the harmless programs
  EXPECT_STREQ(KnownProgramTable[0].fileName, "ntdll.dll");
  EXPECT_STREQ(KnownProgramTable[187].fileName, "shfolder.dll");
  EXPECT_STREQ(KnownProgramTable[188].fileName, "wmiexe.exe");
  EXPECT_STREQ(KnownProgramTable[244].fileName, "systray.exe");
  EXPECT_STREQ(KnownProgramTable[245].fileName, "NVSRC32.EXE");
  EXPECT_STREQ(KnownProgramTable[401].fileName, "STDSB.EXE");
}

TEST(LookupKnownProgram, FolderAndKindDecide) {
  // The mask names the kinds the caller accepts, and one shared bit is enough: kernel32.dll is
  // found under either kind, and a mask of 0 finds nothing.
  struct Case {
    const char* path;
    std::uint32_t mask;
    bool known;
  } cases[] = {
      {"C:\\WINDOWS\\system32\\ntdll.dll", KnownModule, true},
      {"c:\\windows\\SYSTEM32\\NTDLL.DLL", KnownProcess | KnownModule, true},
      {"C:\\WINDOWS\\system32\\ntdll.dll", KnownProcess, false},
      {"C:\\WINDOWS\\system32\\drivers\\ntdll.dll", KnownModule, false},  // a subfolder is not the folder
      {"C:\\WINDOWS\\ntdll.dll", KnownModule, false},
      {"D:\\tools\\ntdll.dll", KnownModule, false},
      {"D:\\tools\\Explorer.EXE", KnownProcess, true},                   // by name alone
      {"D:\\tools\\explorer.exe", KnownModule, false},
      {"C:\\WINDOWS\\system32\\kernel32.dll", KnownProcess, true},
      {"C:\\WINDOWS\\system32\\kernel32.dll", KnownModule, true},
      {"D:\\kernel32.dll", KnownProcess | KnownModule, false},
      {"D:\\svchost.exe", KnownProcess, false},                          // system name, other folder
      {"C:\\WINDOWS\\system32\\svchost.exe", KnownProcess, true},
      {"\\??\\D:\\evil.exe", KnownProcess, true},                        // native paths are known
      {"\\systemroot\\evil.dll", KnownModule, true},
      {"D:\\tools\\ccproxy.exe", KnownProcess, true},
      {"D:\\tools\\evil.exe", KnownProcess | KnownModule, false},
      {"C:\\WINDOWS\\system32\\ntdll.dll", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " mask " + std::to_string(c.mask));
    EXPECT_EQ(Known(c.path, c.mask), c.known);
  }
}

TEST(LookupKnownProgram, DoubleByteCharactersAreNotCaseFolded) {
  // "\xB3\x61" and "\xB3\x41" are two GBK characters whose trail bytes are
  // the codes of "a" and "A": folding them would make two folders one.
  const std::string system = "C:\\\xB3\x61\\";
  EXPECT_TRUE(LookupKnownProgram({"c:\\\xB3\x61\\NTDLL.dll", "NTDLL.dll", system, kWindows}, KnownModule, Cp()));
  // Differs from the folder above by one trail byte, 0x41 against 0x61. The ASCII letters around
  // it still fold, as the lookup before this one shows.
  EXPECT_FALSE(LookupKnownProgram({"C:\\\xB3\x41\\ntdll.dll", "ntdll.dll", system, kWindows}, KnownModule, Cp()));
}

TEST(IsKnownProgramName, AnyRowAnyCase) {
  EXPECT_TRUE(IsKnownProgramName("ntdll.dll", Cp()));
  EXPECT_TRUE(IsKnownProgramName("NTDLL.DLL", Cp()));
  EXPECT_TRUE(IsKnownProgramName("ccproxy.exe", Cp()));
  EXPECT_TRUE(IsKnownProgramName("\\ime\\", Cp()));
  EXPECT_TRUE(IsKnownProgramName("Program", Cp()));
  // The whole name must match, extension included.
  EXPECT_FALSE(IsKnownProgramName("ntdll", Cp()));
  EXPECT_FALSE(IsKnownProgramName("", Cp()));
  EXPECT_FALSE(IsKnownProgramName("evil.exe", Cp()));
}

}  // namespace
}  // namespace vexa::checks
