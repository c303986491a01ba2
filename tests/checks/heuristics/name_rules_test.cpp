#include "checks/heuristics/name_rules.h"

#include <gtest/gtest.h>

namespace vexa::checks::heuristics {
namespace {

const text::CodePage kGbk = text::CodePage::Gbk();
// GBK: "\xb1\xa8\xb8\xe6" is 报告 ("report"); "\xB1\x2E" has the trail byte '.'.

TEST(NameRulesTest, SystemProgramExtensionsMatchInTheirOwnLetterCase) {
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
  struct Case {
    const char* path;
    bool deceptive;
  } cases[] = {
      {"C:\\docs\\report.doc.exe", true},
      {"C:\\docs\\REPORT.DOC.EXE", true},
      {"C:\\photo.JPG.Scr", true},
      {"C:\\a.b\\song.mp3.vbs", true},
      {"C:\\mail.htm.eml", true},
      {"C:\\x.shtml.pif", true},
      {"C:\\.doc.exe", true},  // no title before the disguise
      {"D:/docs/report.txt.bat", true},
      {"C:\\\xb1\xa8\xb8\xe6.doc.exe", true},
      {"C:\\docs\\report.exe", false},
      {"C:\\docs\\report.doc", false},
      {"C:\\docs\\report.exe.doc", false},
      {"C:\\docs\\report.zip.exe", false},
      {"C:\\docs\\report..exe", false},
      {"C:\\docs.doc\\report.exe", false},  // the folder's dot is not the file's
      {"C:\\docs\\report.doc.exe.txt", false},
      {"C:\\docs\\report.doc.msi", false},
      // A trail byte '.' is no dot: ".doc" then belongs to no extension.
      {"C:\\report\xB1\x2E" "doc.exe", false},
      {"report.doc.exe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(HasDeceptiveDoubleExtension(c.path, kGbk), c.deceptive);
  }
}

}  // namespace
}  // namespace vexa::checks::heuristics
