#include "checks/startup/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::checks {
namespace {

const text::CodePage kGbk = text::CodePage::Gbk();
// "\xD5\x5C" is a GBK character whose trail byte is a backslash, "\xB1\x3A"
// one whose trail byte is a colon.

struct SplitCase {
  const char* path;
  const char* fileName;
  const char* folder;
  bool noFolder;
};

TEST(PathTextTest, FileNameAndFolderSplitAtTheLastSeparator) {
  const SplitCase cases[] = {
      {"C:\\WINDOWS\\NOTEPAD.EXE", "NOTEPAD.EXE", "C:\\WINDOWS\\", false},
      {"C:X.EXE", "X.EXE", "C:", false},
      {"C:\\X.EXE", "X.EXE", "C:\\", false},
      {"X.EXE", "X.EXE", "", true},
      {"", "", "", true},
      {"C:\\APP\\FOO.EXE /S", "FOO.EXE /S", "C:\\APP\\", false},
      // Only the last separator of the whole text counts, arguments included.
      {"X.EXE C:\\TEMP\\LOG", "LOG", "X.EXE C:\\TEMP\\", false},
      {"C:\\A\\B:C", "C", "C:\\A\\B:", false},
      {"C:\\DIR\\", "", "C:\\DIR\\", false},
      // A trail byte equal to a separator never splits its character.
      {"C:\\\xD5\x5C" "A.EXE", "\xD5\x5C" "A.EXE", "C:\\", false},
      {"\xD5\x5C\xB1\x3A.EXE", "\xD5\x5C\xB1\x3A.EXE", "", true},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path, kGbk), c.fileName);
    EXPECT_EQ(FolderPart(c.path, kGbk), c.folder);
    EXPECT_EQ(HasNoFolder(c.path, kGbk), c.noFolder);
  }
  // Single-byte code page: the same bytes are two characters.
  EXPECT_EQ(FileNamePart("C:\\\xD5\x5C" "A.EXE", text::CodePage::SingleByte()), "A.EXE");
}

TEST(PathTextTest, TextBeforeAndAfterTheFirstMarker) {
  EXPECT_EQ(TextBefore("X.DLL,ENTRY", ",", kGbk), "X.DLL");
  EXPECT_EQ(TextBefore("X.DLL", ",", kGbk), "X.DLL");
  EXPECT_EQ(TextAfter("RUNDLL32.EXE X.DLL,ENTRY", " ", kGbk), "X.DLL,ENTRY");
  EXPECT_EQ(TextAfter("RUNDLL32.EXE", " ", kGbk), "");
  EXPECT_EQ(TextAfter("A B C", " ", kGbk), "B C");
  EXPECT_EQ(TextBefore("a.exe", ".EXE", kGbk), "a.exe") << "case-sensitive";
  // A marker that matches across a character boundary is not there.
  EXPECT_EQ(TextBefore("\xC4\x2C" "A,B", ",", kGbk), "\xC4\x2C" "A");
}

TEST(PathTextTest, ProgramBaseNameIsTheTextBeforeTheFirstUpperCaseExe) {
  EXPECT_EQ(ProgramBaseName("NOTEPAD.EXE /P", kGbk), "NOTEPAD");
  EXPECT_EQ(ProgramBaseName("notepad.exe", kGbk), "notepad.exe");
  EXPECT_EQ(ProgramBaseName("A.EXE.EXE", kGbk), "A");
  EXPECT_EQ(ProgramBaseName("X.DLL,ENTRY", kGbk), "X.DLL,ENTRY");
  EXPECT_EQ(ProgramBaseName("\xD6\xD0.EXE", kGbk), "\xD6\xD0");
}

struct FolderCase {
  const char* text;
  bool inside;
};

TEST(PathTextTest, WindowsOrSystemFolderMeansThatFolderItself) {
  const FolderCase cases[] = {
      {"C:\\WINDOWS\\FOO.EXE", true},
      {"c:\\windows\\foo.exe", true},
      {"C:\\WINDOWS\\SYSTEM32\\FOO.EXE /S", true},
      {"C:\\WINDOWS\\SYSTEM\\FOO.EXE", false},
      {"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\FOO.EXE", false},
      {"C:\\WINDOWSX\\FOO.EXE", false},
      {"C:\\WINDOWS", false},
      {"FOO.EXE", false},
      {"D:\\FOO.EXE", false},
      // The folder part runs to the arguments' last backslash, so it is
      // never the bare folder.
      {"C:\\TOOLS\\X.EXE C:\\WINDOWS\\LOG", false},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(InWindowsOrSystemFolder(c.text, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", kGbk), c.inside);
  }
  // Upper-casing leaves double-byte characters alone: the trail byte 0x61
  // ('a') of "\xC4\x61" stays lower case.
  EXPECT_TRUE(InWindowsOrSystemFolder("c:\\\xC4\x61\\x.exe", "C:\\\xC4\x61", "C:\\S", kGbk));
  EXPECT_FALSE(InWindowsOrSystemFolder("c:\\\xC4\x61\\x.exe", "C:\\\xC4\x41", "C:\\S", kGbk));
}

}  // namespace
}  // namespace vexa::checks
