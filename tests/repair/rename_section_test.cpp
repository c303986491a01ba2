// The rewrite of Wininit.ini's [Rename] section: every line kept, in order,
// whatever its length or form; the new line last.
#include "repair/rename_section.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::repair {
namespace {

using namespace std::string_literals;

const text::CodePage kGbk = text::CodePage::Gbk();

// Both texts are std::string because they hold NULs in the middle; a plain C string would stop at
// the first one.
struct Case {
  const char* what;
  std::string section;  // as GetPrivateProfileSectionA hands it over
  std::string expected;
};

TEST(RenameSection, KeepsEveryLineAndAppendsTheNewOne) {
  // The s suffix keeps embedded NULs and does not count the literal's own terminator, so "\0"s is
  // exactly one byte and every expected text ends in exactly two NULs: one for the last line, one
  // for the section.
  const Case cases[] = {
      {"empty section", ""s, "NUL=C:\\T\\A~1.EXE\0\0"s},
      {"only the final NUL", "\0"s, "NUL=C:\\T\\A~1.EXE\0\0"s},
      {"two NUL= lines stay, in order", "NUL=C:\\X.EXE\0NUL=C:\\Y.EXE\0\0"s,
       "NUL=C:\\X.EXE\0NUL=C:\\Y.EXE\0NUL=C:\\T\\A~1.EXE\0\0"s},
      {"white space around both halves is trimmed", " C:\\B.EXE \t= C:\\A.EXE \0\0"s,
       "C:\\B.EXE=C:\\A.EXE\0NUL=C:\\T\\A~1.EXE\0\0"s},
      {"a line without = stays exactly as it was", "; moved by setup \0NUL=C:\\X\0\0"s,
       "; moved by setup \0NUL=C:\\X\0NUL=C:\\T\\A~1.EXE\0\0"s},
      {"cut at the first =", "A=B=C\0\0"s, "A=B=C\0NUL=C:\\T\\A~1.EXE\0\0"s},
      {"no final NUL: the last line still counts", "NUL=C:\\X"s, "NUL=C:\\X\0NUL=C:\\T\\A~1.EXE\0\0"s},
      {"an empty line ends the section", "NUL=C:\\X\0\0NUL=C:\\STALE\0\0"s, "NUL=C:\\X\0NUL=C:\\T\\A~1.EXE\0\0"s},
      {"GBK names kept whole", "C:\\\xC4\xE3.MAL = C:\\\xC4\xE3.EXE\0\0"s,
       "C:\\\xC4\xE3.MAL=C:\\\xC4\xE3.EXE\0NUL=C:\\T\\A~1.EXE\0\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AppendRenameLine(c.section, "NUL", "C:\\T\\A~1.EXE", kGbk), c.expected);
  }
}

TEST(RenameSection, ASectionLongerThanTheProfileBufferIsNeverCut) {
  std::string section;
  // Each entry carries its own NUL but the section is not closed yet. The running number makes the
  // lines differ, so a lost or swapped line shows up in the comparison.
  for (int i = 0; section.size() < 100000; ++i) section += "NUL=C:\\OLD\\FILE" + std::to_string(i) + ".EXE" + '\0';
  // The added NUL closes the section; in the result it must come after the new line, not before
  // it.
  const std::string out = AppendRenameLine(section + '\0', "C:\\Q.MAL", "C:\\Q.EXE", kGbk);
  EXPECT_EQ(out, section + "C:\\Q.MAL=C:\\Q.EXE" + '\0' + '\0');
}

}  // namespace
}  // namespace vexa::repair
