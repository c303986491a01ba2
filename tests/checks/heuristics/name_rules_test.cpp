/*
 * Runs two file name checks over tables of names read in GBK. The first accepts a name by its last
 * extension and minds letter case; the second wants a harmless-looking extension right before a
 * runnable one and ignores case.
 */
#include "checks/heuristics/name_rules.h"

#include <gtest/gtest.h>

namespace vexa::checks::heuristics {
namespace {

const text::CodePage kGbk = text::CodePage::Gbk();
// GBK: "\xb1\xa8\xb8\xe6" is 报告 ("report"); "\xB1\x2E" has the trail byte '.'.

TEST(NameRulesTest, SystemProgramExtensionsMatchInTheirOwnLetterCase) {
  // The literal "x\xB1\x2E" "exe" is in two pieces because a hex escape takes every hex digit
  // after it, and the 'e' of "exe" is one. The dot is required, a title is not: "exe" fails and
  // ".exe" passes.
  struct Case {
    const char* name;
    bool program;
  } cases[] = {
      {"notepad.exe", true}, {"kernel32.dll", true}, {"x.pif", true},  {"x.bat", true},
      {"x.com", true},       {"logon.scr", true},    {"NOTEPAD.EXE", false}, {"x.Exe", false},
      {"x.exe.txt", false},  {"exe", false},         {"x.ex", false},  {"x\xB1\x2E" "exe", false},
      {"\xb1\xa8\xb8\xe6.exe", true}, {".exe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasSystemExecutableExtension(c.name, kGbk), c.program);
  }
}

TEST(NameRulesTest, DeceptiveDoubleExtensions) {
  // Only the last two extensions count, so "report.doc.exe.txt" is not deceptive. Both must be of
  // the listed kinds: ".zip" is no disguise and ".msi" no program here.
  struct Case {
    const char* name;
    bool deceptive;
  } cases[] = {
      {"report.doc.exe", true},
      {"REPORT.DOC.EXE", true},
      {"photo.JPG.Scr", true},
      {"song.mp3.vbs", true},
      {"mail.htm.eml", true},
      {"x.shtml.pif", true},
      {"report.txt.bat", true},
      {".doc.exe", true},  // no title before the disguise
      {"\xb1\xa8\xb8\xe6.doc.exe", true},
      {"report.exe", false},
      {"report.doc", false},
      {"report.exe.doc", false},
      {"report.zip.exe", false},
      {"report..exe", false},
      {"report.doc.exe.txt", false},
      {"report.doc.msi", false},
      {"report.doc.exe ", false},
      // A trail byte '.' is no dot: ".doc" then belongs to no extension.
      {"report\xB1\x2E" "doc.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasDeceptiveDoubleExtension(c.name, kGbk), c.deceptive);
  }
}

}  // namespace
}  // namespace vexa::checks::heuristics
