/*
 * Checks the path helpers that cut a pattern to its folder, join a folder with a name and split a
 * name at its last dot. Each takes a code page, and GBK characters with a trail byte equal to a
 * separator or dot must not be split.
 */
#include "platform/finder_text.h"

#include <gtest/gtest.h>

namespace vexa::text {
namespace {

const CodePage kGbk = CodePage::Gbk();
// "\xD5\x5C" and "\xB1\x2E": GBK characters whose trail bytes are '\\' and '.'.

TEST(FinderTextTest, FolderOfPatternCutsAtTheLaterSeparator) {
  // Without a separator the whole text comes back, as for "*.*".
  struct Case {
    const char* fullPath;
    const char* folder;
  } cases[] = {
      {"C:\\*.*", "C:"},
      {"C:\\a/b\\*.*", "C:\\a/b"},
      {"C:\\a\\b/*.*", "C:\\a\\b"},
      {"*.*", "*.*"},
      {"C:\\X\xD5\x5C", "C:"},
      {"C:\\X\xD5\x5C\\*", "C:\\X\xD5\x5C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullPath);
    EXPECT_EQ(FolderOfPattern(c.fullPath, kGbk), c.folder);
  }
}

TEST(FinderTextTest, JoinAddsTheSeparatorOnlyWhenTheRootLacksOne) {
  EXPECT_EQ(JoinFolderAndName("C:", '\\', "a.txt", kGbk), "C:\\a.txt");
  EXPECT_EQ(JoinFolderAndName("C:\\", '\\', "a.txt", kGbk), "C:\\a.txt");
  // A closing forward slash counts as a separator too, so no backslash is added.
  EXPECT_EQ(JoinFolderAndName("C:/x/", '\\', "a.txt", kGbk), "C:/x/a.txt");
  // A root ending in a character whose trail byte is '\\' needs one.
  EXPECT_EQ(JoinFolderAndName("C:\\\xD5\x5C", '\\', "a", kGbk), "C:\\\xD5\x5C\\a");
  EXPECT_EQ(JoinFolderAndName("", '\\', "a", kGbk), "\\a");
}

TEST(FinderTextTest, ExtensionAndTitleSplitAtTheLastDot) {
  // The dot belongs to the extension, so ".profile" is all extension and has an empty title.
  struct Case {
    const char* name;
    const char* extension;
    const char* title;
  } cases[] = {
      {"report.doc.exe", ".exe", "report.doc"},
      {"README", "", "README"},
      {".profile", ".profile", ""},
      {"a.", ".", "a"},
      {"x\xB1\x2E" "y", "", "x\xB1\x2E" "y"},
      {"\xB1\x2E.txt", ".txt", "\xB1\x2E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameExtension(c.name, kGbk), c.extension);
    EXPECT_EQ(NameTitle(c.name, kGbk), c.title);
  }
}

}  // namespace
}  // namespace vexa::text
