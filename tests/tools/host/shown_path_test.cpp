/*
 * Checks two ways of turning a Windows path into the text a user sees. The first test takes a root
 * text and a separator from ShownRootOf and adds names to it one at a time with ShownChild. The
 * second calls LinuxFormOf by itself, where an empty result means that the path has no Linux form.
 */
#include "tools/host/shown_path.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

// A path under an operand shows as the user wrote the operand.
TEST(ShownPath, ChildrenFollowTheOperandAsTheUserWroteIt) {
  const struct {
    const char* operand;
    const char* shown_as;
    const char* names[2];
    const char* shown;
  } cases[] = {
      {"Z:\\tmp\\a b", "a b", {"sub", "x.txt"}, "a b/sub/x.txt"},             // relative Linux path
      {"Z:\\home\\u\\Downloads", "/home/u/Downloads/", {"x", nullptr}, "/home/u/Downloads/x"},
      {"Z:\\", "/", {"etc", "passwd"}, "/etc/passwd"},                         // the root: no double slash
      {"C:\\windows", "", {"system32", "a.dll"}, "C:\\windows\\system32\\a.dll"},  // a Windows operand
      {"C:\\", "", {"a", nullptr}, "C:\\a"},
      {"Z:\\tmp\\-r", "-r", {"\xE6\x9C\xA8\xE9\xA9\xAC.exe", nullptr}, "-r/\xE6\x9C\xA8\xE9\xA9\xAC.exe"},
  };
  // With an empty shown_as the operand itself is the root text and the backslash joins the names,
  // so "C:\" and "a" give "C:\a" with no doubled separator.
  for (const auto& c : cases) {
    const ShownRoot root = ShownRootOf(c.operand, c.shown_as);
    std::string shown = root.text;
    // Each result is the parent of the next name: "/" becomes "/etc", then "/etc/passwd".
    for (const char* name : c.names)
      if (name) shown = ShownChild(shown, name, root.separator);
    EXPECT_EQ(shown, c.shown) << c.operand;
  }
}

TEST(ShownPath, PathsOnTheLinuxRootDriveShowInLinuxForm) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"Z:\\home\\u\\Downloads", "/home/u/Downloads"},
      {"z:/etc/", "/etc"},
      {"Z:\\", "/"},
      {"Z:", "/"},
      {"Z:\\下载\\木马.exe", "/下载/木马.exe"},
      {"C:\\windows", ""},  // another drive shows as it is
      {"Z:relative", ""},
      {"\\\\server\\share", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LinuxFormOf(c.path, "Z:"), c.shown);
  }
  // With no root drive given, even a full drive path has no Linux form.
  EXPECT_EQ(LinuxFormOf("Z:\\a", ""), "");
}

}  // namespace
}  // namespace vexa::host
