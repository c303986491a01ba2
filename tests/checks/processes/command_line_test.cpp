// Command lines resolved through the platform's own program search, against
// files made in the test prefix and the prefix's system programs.
#include "checks/processes/command_line.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_folder.h"

namespace vexa::checks {
namespace {

// Returns an empty string if the call fails, since the buffer starts zeroed. The path has no
// trailing backslash, so callers add one.
std::string SystemFolder() {
  char buffer[MAX_PATH] = {};
  GetSystemDirectoryA(buffer, MAX_PATH);
  return buffer;
}

// The cast keeps bytes above 0x7F from reaching tolower as negative values, which is undefined.
// Folding goes byte by byte and knows nothing of double-byte characters, so the GBK test compares
// paths without it.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The resolved path, or "(none)" when the line does not resolve.
std::string Resolved(const std::string& line) {
  // The buffer is filled with 'x' and holds no terminator, so a resolver that reports success
  // without ending its string cannot pass unnoticed as a clean result.
  char out[260];
  std::memset(out, 'x', sizeof out);
  if (!ResolveCommandLine(line.c_str(), out)) return "(none)";
  return out;
}

class CommandLineTest : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so files written by one test are not in the
  // folder of another.
  test::TempFolder folder_;
};

TEST_F(CommandLineTest, PrefixesAndSystemPrograms) {
  const std::string notepad = Lower(SystemFolder() + "\\notepad.exe");
  const std::string rundll = Lower(SystemFolder() + "\\rundll32.exe");
  struct Case {
    std::string line;
    std::string path;
  } cases[] = {
      {"\\SystemRoot\\System32\\notepad.exe", notepad},
      {"%SystemRoot%\\system32\\NOTEPAD.EXE /p file.txt", notepad},
      {"rem \\SystemRoot\\System32\\notepad.exe", notepad},
      {"REM notepad /x", notepad},
      {"notepad", notepad},
      {"rundll32 shell32.dll,Control_RunDLL", rundll},  // without ".exe " the program itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Lower(Resolved(c.line)), c.path);
  }
}

TEST_F(CommandLineTest, FilesOfTheirOwnFolder) {
  const std::string dll = folder_.Write("evil.dll", std::string("MZ"));
  const std::string spaced = folder_.Write("My Tools\\Big Tool.exe", std::string("MZ"));
  const std::string exe = folder_.Write("tool.exe", std::string("MZ"));
  // The folder "sub.d" and the file "sub.d x.exe" share a beginning. For the line "...\sub.d
  // x.exe" the candidate cut at the blank names the folder and has to be passed over before the
  // longer one finds the file.
  folder_.Folder("sub.d");
  const std::string afterFolder = folder_.Write("sub.d x.exe", std::string("MZ"));
  struct Case {
    std::string line;
    std::string path;
  } cases[] = {
      {"\\??\\" + exe, exe},
      {"RUNDLL32.EXE " + dll + ",Start /quiet", dll},
      {"\"" + spaced + "\" -q -r", spaced},
      {spaced + " -q", spaced},                                 // growing candidates
      {folder_.Path() + "\\tool -x", exe},                      // ".exe" added by the search
      {folder_.Path() + "\\sub.d", "(none)"},                   // a folder is not a program
      {folder_.Path() + "\\sub.d x.exe", afterFolder},          // ... but a later candidate may be
      {folder_.Path() + "\\missing.exe", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Lower(Resolved(c.line)), Lower(c.path));
  }
}

TEST_F(CommandLineTest, GbkPathsAreNeverSplitInsideACharacter) {
  // The ANSI file functions split paths by the active code page. Under another one the byte 0x5C
  // in the folder name could count as a separator, and the paths below would mean something else.
  ASSERT_EQ(GetACP(), 936u) << "the test prefix runs with the GBK code page";
  // "\xD5\x5C" ends in the code of a backslash, "\xC4\xBE\xC2\xED" is 木马.
  const std::string folder = folder_.Folder("\xD5\x5C");
  // Of the two 0x5C bytes in a row, the first is the trail byte of the folder's character and the
  // second is the real separator.
  const std::string exe = folder_.Write("\xD5\x5C\\\xC4\xBE\xC2\xED.exe", std::string("MZ"));
  const std::string dll = folder_.Write("\xD5\x5C\\\xC4\xBE.dll", std::string("MZ"));
  ASSERT_EQ(folder + "\\\xC4\xBE\xC2\xED.exe", exe);
  struct Case {
    std::string line;
    std::string path;
  } cases[] = {
      {exe + " /s", exe},
      {"\"" + exe + "\" /s", exe},
      {"\\??\\" + exe, exe},
      {"rundll32.exe " + dll + ",Start", dll},
      {folder + "\\\xC4\xBE\xC2\xED", exe},  // ".exe" added after the double-byte name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Resolved(c.line), c.path);
  }
}

TEST_F(CommandLineTest, FoundPathMustStayBelow259Characters) {
  const std::string head = folder_.Path() + "\\";
  // The lengths below are unsigned, so a long temp path would wrap the subtraction round. Under
  // 200 at least 55 letters remain for the name.
  ASSERT_LT(head.size(), 200u);
  // With a head of 40 characters this is 214 letters plus ".exe", 258 in all. The second file is
  // one letter longer, and both exist, so only length can tell them apart.
  const std::string fits = folder_.Write(std::string(258 - head.size() - 4, 'a') + ".exe", std::string("MZ"));
  const std::string tooLong = folder_.Write(std::string(259 - head.size() - 4, 'b') + ".exe", std::string("MZ"));
  ASSERT_EQ(fits.size(), 258u);
  ASSERT_EQ(tooLong.size(), 259u);
  EXPECT_EQ(Resolved(fits), fits);
  EXPECT_EQ(Resolved(tooLong), "(none)");
}

TEST_F(CommandLineTest, NothingToResolve) {
  // The known text shows that a failed call for an empty line leaves the caller's buffer alone.
  char out[260] = "untouched";
  EXPECT_FALSE(ResolveCommandLine("", out));
  EXPECT_STREQ(out, "untouched");
  EXPECT_FALSE(ResolveCommandLine(nullptr, out));
  EXPECT_FALSE(ResolveCommandLine("notepad", nullptr));
  // One byte short of the 260 that succeeds below: the size itself is refused, however short the
  // found path is.
  char small[259];
  EXPECT_FALSE(SearchExecutable("notepad", small, sizeof small));
  EXPECT_TRUE(SearchExecutable("notepad", out, sizeof out));
}

}  // namespace
}  // namespace vexa::checks
