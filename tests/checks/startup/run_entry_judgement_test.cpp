/*
 * Judges the text of a Run entry without looking at the registry or at running programs. Each case
 * gives the entry text and expects both a verdict and the name that is later looked up among known
 * programs. The Windows and system folders are passed in as arguments, so the second test can move
 * them to another drive.
 */
#include "checks/startup/run_entry_judgement.h"

#include <gtest/gtest.h>

namespace vexa::checks {
namespace {

// The lookup name is compared for unsuspicious entries too, so it has to be filled in whatever the
// verdict.
struct JudgementCase {
  const char* data;
  bool suspicious;
  const char* lookupName;
};

// For RUNDLL32 the library is named instead of the host: in "RUNDLL32.EXE X.DLL,ENTRY" the text
// after the first space, cut at the first comma, is X.DLL. Without a space nothing follows, and
// the name is empty.
TEST(RunEntryJudgementTest, FirstHoldingTestDecidesAndNamesTheLookup) {
  const JudgementCase cases[] = {
      {"C:\\WINDOWS\\FOO.EXE", true, "FOO.EXE"},
      {"C:\\WINDOWS\\SYSTEM32\\FOO.EXE", true, "FOO.EXE"},
      {"C:\\WINDOWS\\FOO.EXE /S", true, "FOO.EXE /S"},  // arguments stay in the lookup name
      {"FOO.EXE", true, "FOO.EXE"},
      {"D:\\FOO.EXE", true, "FOO.EXE"},
      {"C:\\FOO.EXE", true, "FOO.EXE"},
      {"E:\\FOO.EXE -X", true, "FOO.EXE -X"},
      {"F:\\FOO.EXE", false, "FOO.EXE"},
      {"D:\\TOOLS\\FOO.EXE", false, "FOO.EXE"},
      {"D:\\MYWINDOWS\\FOO.EXE", true, "FOO.EXE"},  // holds "WINDOWS" somewhere
      {"C:\\WINDOWS\\TEMP\\FOO.EXE", true, "FOO.EXE"},
      {"RUNDLL32.EXE X.DLL,ENTRY", true, "X.DLL"},
      {"RUNDLL32.EXE X.DLL", true, "X.DLL"},
      {"RUNDLL32.EXE", true, ""},
      {"C:\\TOOLS\\RUNDLL32.EXE Y.DLL,E", true, "Y.DLL"},
      // The base name before ".EXE" must be RUNDLL32 exactly.
      {"D:\\TOOLS\\RUNDLL32X.EXE Y.DLL,E", false, "RUNDLL32X.EXE Y.DLL,E"},
      // A GBK trail byte equal to a backslash does not make a folder.
      {"\xD5\x5C" "FOO.EXE", true, "\xD5\x5C" "FOO.EXE"},
      {"F:\\\xD5\x5C" "\\FOO.EXE", false, "FOO.EXE"},
  };
  for (const JudgementCase& c : cases) {
    SCOPED_TRACE(c.data);
    const RunEntrySuspicion judgement =
        JudgeRunEntryText(c.data, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", text::CodePage::Gbk());
    EXPECT_EQ(judgement.suspicious, c.suspicious);
    EXPECT_EQ(judgement.lookupName, c.lookupName);
  }
}

// F:\TOOLS would not be suspicious, so the verdict here can only come from the folders passed in.
// A subfolder of the system folder does not count.
TEST(RunEntryJudgementTest, FoldersComeFromTheSystemNotFromTheirUsualNames) {
  const text::CodePage cp = text::CodePage::Gbk();
  EXPECT_TRUE(JudgeRunEntryText("F:\\OS\\FOO.EXE", "F:\\OS", "F:\\OS\\SYS", cp).suspicious);
  EXPECT_TRUE(JudgeRunEntryText("F:\\OS\\SYS\\FOO.EXE", "F:\\OS", "F:\\OS\\SYS", cp).suspicious);
  EXPECT_FALSE(JudgeRunEntryText("F:\\OS\\SYS\\X\\FOO.EXE", "F:\\OS", "F:\\OS\\SYS", cp).suspicious);
}

}  // namespace
}  // namespace vexa::checks
