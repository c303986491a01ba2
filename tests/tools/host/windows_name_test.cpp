#include "tools/host/windows_name.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

// Which Linux names may be joined into a Windows path as they are; a wrong
// "Plain" hands the engine a path that opens another file or a device.
TEST(WindowsName, FormOfEachKindOfName) {
  const struct {
    const char16_t* name;
    NameForm form;
  } cases[] = {
      {u"README.txt", NameForm::Plain},
      {u"F\u0151tan\u00FAs\u00EDtv\u00E1ny.com", NameForm::Plain},
      {u"console.txt", NameForm::Plain},  // a device name only as the whole base
      {u"COM10", NameForm::Plain},
      {u"LPT0", NameForm::Plain},
      {u".hidden", NameForm::Plain},
      {u"x\\..\\README.txt", NameForm::Separator},
      {u"..\\notes.txt", NameForm::Separator},
      {u"a/b", NameForm::Separator},
      {u"q?:\\x", NameForm::Separator},  // a separator outweighs the rest
      {u"", NameForm::Separator},
      {u"a:b.txt", NameForm::Forbidden},
      {u"what?", NameForm::Forbidden},
      {u"new\nline", NameForm::Forbidden},
      {u"pipe|<>\"*", NameForm::Forbidden},
      {u"con.:", NameForm::Forbidden},
      {u"trail.", NameForm::Verbatim},
      {u"trail ", NameForm::Verbatim},
      {u"CON", NameForm::Verbatim},
      {u"con.d", NameForm::Verbatim},
      {u"aux.c", NameForm::Verbatim},
      {u"Lpt1", NameForm::Verbatim},
      {u"com\u00B9.txt", NameForm::Verbatim},
      {u"nul .txt", NameForm::Verbatim},
      {u"CONOUT$", NameForm::Verbatim},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::u16string_view(c.name).size() << " units, form " << int(c.form));
    EXPECT_EQ(FormOfName(c.name), c.form);
  }
}

// A handle's reported path against the path the walk opened it by: only a
// trailing dot or space of a name may differ, or a link passes for a file.
TEST(WindowsName, ReportedPathsMatchOnlyUpToTrailingDotsAndSpaces) {
  EXPECT_TRUE(SameReportedPath(u"Z:\\t\\trail", u"Z:\\t\\trail."));
  EXPECT_TRUE(SameReportedPath(u"Z:\\t\\dir\\in.com", u"Z:\\t\\dir. \\in.com"));
  EXPECT_TRUE(SameReportedPath(u"Z:\\", u"Z:\\"));
  EXPECT_FALSE(SameReportedPath(u"Z:\\etc\\hostname", u"Z:\\t\\outlink"));
  EXPECT_FALSE(SameReportedPath(u"Z:\\t\\a", u"Z:\\t\\a\\b"));
  EXPECT_FALSE(SameReportedPath(u"Z:\\t\\a", u"Z:\\t\\A"));  // names are exact under Wine
  EXPECT_FALSE(SameReportedPath(u"Z:\\t\\x.y", u"Z:\\t\\x"));
}

}  // namespace
}  // namespace vexa::host
