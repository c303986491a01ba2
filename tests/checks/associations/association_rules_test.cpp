/*
 * Runs association commands through CommandAccepted and compares each verdict with a written
 * expectation. The table tests send their Case rows through ExpectVerdicts with the facts from
 * NtFacts: the code page, the Windows and system folders and the already expanded platform
 * commands. The last two tests vary the facts instead, first with commands that could not be
 * expanded, then with both Windows families. In the latter, the commands that a repair writes go
 * back through the same check, so the repair table and the rules cannot drift apart unnoticed.
 */
#include "checks/associations/association_rules.h"

#include <gtest/gtest.h>

namespace vexa::checks {
namespace {

// GBK is a double-byte code page in which a trail byte can equal an ASCII backslash or letter. The
// rows with \xD5\x5C and \xC4 depend on that.
const text::CodePage kGbk = text::CodePage::Gbk();

// An NT-family system installed in C:\WINNT, as the environment expands it.
AssociationFacts NtFacts() {
  // The initializers are positional: Windows folder, system folder, then chmDefault, htaQuoted and
  // htaPlain. The system folder is in capitals while the commands say "system32", so the rows also
  // need both sides of a comparison to be cased alike.
  return {kGbk, "C:\\WINNT", "C:\\WINNT\\SYSTEM32", std::string("\"C:\\WINNT\\hh.exe\" %1"),
          std::string("C:\\WINNT\\system32\\mshta.exe \"%1\" %*"), std::string("C:\\WINNT\\system32\\mshta.exe %1 %*")};
}

struct Case {
  Association type;
  const char* command;
  bool accepted;
};

// The count travels separately because the array decays to a pointer.
void ExpectVerdicts(const Case* cases, std::size_t count, const AssociationFacts& facts) {
  for (std::size_t i = 0; i < count; ++i) {
    // The angle brackets make blanks at the end of a command visible in a failure message.
    SCOPED_TRACE(std::string("command <") + cases[i].command + "> of " + AssociationRowOf(cases[i].type).key);
    EXPECT_EQ(CommandAccepted(cases[i].type, cases[i].command, facts), cases[i].accepted);
  }
}

// The comparisons are exact after casing: one blank too many, or the
// quoted %1 that Wine's own CHM command has, is a change.
TEST(AssociationRulesTest, ExactFormsAfterCasing) {
  // For example, "%1" /s passes because casing turns it into "%1" /S, while a second blank before
  // %* survives casing and fails. CHM has two accepted forms, the expanded chmDefault and the bare
  // hh.exe %1.
  const Case cases[] = {
      {Association::Exe, "\"%1\" %*", true},
      {Association::Exe, "%1 %*", true},
      {Association::Exe, "\"%1\"  %*", false},
      {Association::Exe, "\"%1\" %* ", false},
      {Association::Exe, "C:\\WINNT\\EVIL.EXE \"%1\" %*", false},
      {Association::Exe, "", false},
      {Association::Com, "%1 %*", true},
      {Association::Bat, "\"%1\"", false},
      {Association::Pif, "\"%1\" %*", true},
      {Association::Scr, "\"%1\" /S", true},
      {Association::Scr, "\"%1\" /s", true},
      {Association::Scr, "\"%1\"", false},
      {Association::Scr, "\"%1\" /S %*", false},
      {Association::Chm, "\"c:\\winnt\\hh.exe\" %1", true},
      {Association::Chm, "\"C:\\WINNT\\HH.EXE\" %1", true},
      {Association::Chm, "hh.exe %1", true},
      {Association::Chm, "HH.EXE %1", true},
      {Association::Chm, "\"C:\\WINNT\\hh.exe\" \"%1\"", false},
      {Association::Chm, "hh.exe  %1", false},
      {Association::Chm, "C:\\EVIL.EXE %1", false},
  };
  ExpectVerdicts(cases, std::size(cases), NtFacts());
}

TEST(AssociationRulesTest, TextEditorsOutsideTheSystemsFoldersAreAccepted) {
  const Case cases[] = {
      {Association::Txt, "C:\\WINNT\\NOTEPAD.EXE %1", true},
      {Association::Txt, "\"C:\\windows\\system32\\notepad.exe\" \"%1\"", true},
      {Association::Txt, "D:\\TOOLS\\EDIT.EXE %1", true},
      {Association::Txt, "d:\\tools\\edit.exe %1", true},
      {Association::Txt, "\"D:\\TOOLS\\EDIT.EXE\" \"%1\"", true},
      {Association::Txt, "D:\\TOOLS\\EDIT.EXE", true},
      {Association::Txt, "C:\\WINNT\\EVIL.EXE %1", false},
      {Association::Txt, "c:\\winnt\\evil.exe %1", false},
      {Association::Txt, "C:\\WINNT\\TEMP\\EVIL.EXE %1", false},
      {Association::Txt, "D:\\MY SYSTEM\\EVIL.EXE %1", false},
      {Association::Txt, "C:\\TOOLS\\SYSTEM32\\ED.EXE %1", false},
      {Association::Txt, "EVIL.EXE %1", false},
      {Association::Txt, "EVIL.EXE", false},
      {Association::Txt, "", false},
      {Association::Txt, "D:\\TOOLS\\", false},
      {Association::Txt, "D:", false},
      // GBK: the trail byte of \xD5\x5C is a backslash, so the program has
      // no folder; read byte by byte it would seem to be in one.
      {Association::Txt, "\xD5\x5C" "EDIT.EXE %1", false},
      {Association::Txt, "D:\\\xD5\x5C" "EDIT\\EDIT.EXE %1", true},
  };
  ExpectVerdicts(cases, std::size(cases), NtFacts());
}

TEST(AssociationRulesTest, HtaCommandsContainingTheSystemsFormAreAccepted) {
  // The form may stand inside a longer command, so a trailing /x passes, but leaving out %* breaks
  // the match. C:\windows fails because the facts were expanded with C:\WINNT.
  const Case cases[] = {
      {Association::Hta, "C:\\WINNT\\system32\\mshta.exe \"%1\" %*", true},
      {Association::Hta, "C:\\WINNT\\system32\\mshta.exe \"%1\" %* /x", true},
      {Association::Hta, "C:\\WINNT\\SYSTEM32\\MSHTA.EXE %1 %*", true},
      {Association::Hta, "C:\\WINNT\\system32\\mshta.exe \"%1\"", false},
      {Association::Hta, "C:\\windows\\system32\\mshta.exe \"%1\" %*", false},
      {Association::Hta, "C:\\EVIL.EXE \"%1\" %*", false},
      {Association::Hta, "", false},
  };
  ExpectVerdicts(cases, std::size(cases), NtFacts());
}

TEST(AssociationRulesTest, RegAndHelpCommandsThatNeedRestoring) {
  // REG refuses a foreign program directly in the system folder: C:\WINNT\SYSTEM32\EVIL.EXE fails,
  // while the same name one level deeper in SUB passes. A program without an argument fails too.
  // HLP depends on the program name and not on its folder.
  const Case cases[] = {
      {Association::Reg, "regedit.exe \"%1\"", true},
      {Association::Reg, "C:\\WINNT\\REGEDIT.EXE \"%1\"", true},
      {Association::Reg, "C:\\PROGRAM FILES\\REGTOOL\\R.EXE %1", true},
      {Association::Reg, "D:\\TOOLS\\R.EXE %1", true},
      {Association::Reg, "C:\\WINNT\\SYSTEM32\\SUB\\EVIL.EXE %1", true},
      {Association::Reg, "C:\\X\\EVIL.EXE", false},
      {Association::Reg, "", false},
      {Association::Reg, "C:\\WINNT\\SYSTEM32\\EVIL.EXE %1", false},
      {Association::Reg, "c:\\winnt\\system32\\evil.exe \"%1\"", false},
      {Association::Hlp, "winhlp32.exe %1", true},
      {Association::Hlp, "\"C:\\windows\\system32\\winhlp32.exe\" \"%1\"", true},
      {Association::Hlp, "C:\\EVIL.EXE %1", false},
      {Association::Hlp, "", false},
      // "WINHLP32.EXE" would start at the trail byte of \xC4\x57 ("W").
      {Association::Hlp, "C:\\\xC4WINHLP32.EXE %1", false},
  };
  ExpectVerdicts(cases, std::size(cases), NtFacts());
}

// A variable the environment does not define (or an expansion that failed)
// leaves nothing to compare a CHM or HTA command with: no finding.
TEST(AssociationRulesTest, UnexpandedFormsJudgeNothing) {
  // htaPlain stays usable here and htaQuoted stays usable in the failed facts. The HTA command
  // matches neither, so a single unexpanded form is enough to withhold the finding.
  AssociationFacts undefined = NtFacts();
  undefined.chmDefault = "\"%SystemRoot%\\hh.exe\" %1";
  undefined.htaQuoted = "%SystemRoot%\\system32\\mshta.exe \"%1\" %*";
  AssociationFacts failed = NtFacts();
  failed.chmDefault.reset();
  failed.htaPlain.reset();
  for (const AssociationFacts* facts : {&undefined, &failed}) {
    EXPECT_TRUE(CommandAccepted(Association::Chm, "C:\\EVIL.EXE %1", *facts));
    EXPECT_TRUE(CommandAccepted(Association::Hta, "C:\\EVIL.EXE %1", *facts));
  }
}

// Expands the two platform variables the way the environment of the test's
// system would.
std::string Expand(const char* form, bool ntFamily) {
  std::string text = form;
  const std::string variable = ntFamily ? "%SystemRoot%" : "%windir%";
  // The loop ends because the replacement does not contain the variable. "%SystemRoot%\hh.exe" %1
  // becomes "C:\WINDOWS\hh.exe" %1.
  for (std::size_t at; (at = text.find(variable)) != std::string::npos;) text.replace(at, variable.size(), "C:\\WINDOWS");
  return text;
}

// What the registry repair writes back, and what REG and HLP get on the
// spot, must pass the very check that reported the key.
TEST(AssociationRulesTest, TheRestoredCommandsPassTheirOwnCheck) {
  for (bool ntFamily : {true, false}) {
    SCOPED_TRACE(ntFamily ? "NT family" : "Windows 9x");
    const std::string systemDir = ntFamily ? "C:\\WINDOWS\\SYSTEM32" : "C:\\WINDOWS\\SYSTEM";
    const AssociationFacts facts{kGbk,
                                 "C:\\WINDOWS",
                                 systemDir,
                                 Expand(PlatformCommandForm(PlatformForm::ChmDefault, ntFamily), ntFamily),
                                 Expand(PlatformCommandForm(PlatformForm::HtaQuoted, ntFamily), ntFamily),
                                 Expand(PlatformCommandForm(PlatformForm::HtaPlain, ntFamily), ntFamily)};
    // The loop relies on Hlp being the last enumerator. The comparison of row.type below verifies
    // that the table has the order of the enumeration.
    for (int i = 0; i <= static_cast<int>(Association::Hlp); ++i) {
      const AssociationRow& row = AssociationRowOf(static_cast<Association>(i));
      SCOPED_TRACE(row.key);
      EXPECT_EQ(row.type, static_cast<Association>(i));
      std::string restored;
      // Reported rows get their command from the repair table by subtype; the others carry it in
      // the row itself.
      if (row.reported) {
        const DefaultCommand command = DefaultCommandForSubType(row.subType, ntFamily);
        // This must stop the test, since building a std::string from a null pointer is undefined.
        ASSERT_NE(command.text, nullptr);
        restored = command.expand ? Expand(command.text, ntFamily) : command.text;
      } else {
        restored = row.restoredCommand;
      }
      EXPECT_TRUE(CommandAccepted(row.type, restored, facts)) << restored;
    }
  }
  // Subtypes outside the table give a null text instead of a neighbouring row's command.
  EXPECT_EQ(DefaultCommandForSubType(8, true).text, nullptr);
  EXPECT_EQ(DefaultCommandForSubType(-1, false).text, nullptr);
}

}  // namespace
}  // namespace vexa::checks
