#include "tools/vexadesk/text_template.h"

#include <gtest/gtest.h>

namespace vexa::vexadesk {
namespace {

TEST(TextTemplate, PlacesAreFilledInAnyOrder) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> values;
    const wchar_t* filled;
  } cases[] = {
      {L"%1 of %2", {L"a", L"b"}, L"a of b"},
      {L"%2, then %1", {L"a", L"b"}, L"b, then a"},  // languages order words their own way
      {L"%3!", {L"a"}, L"!"},                       // a missing value leaves nothing
      {L"100%% %x %", {}, L"100% %x %"},
      {L"%1%1", {L"%2"}, L"%2%2"},  // a value is not filled again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
    EXPECT_EQ(FillTemplate(c.text, c.values), c.filled);
  }
}

TEST(TextTemplate, Elapsed) {
  EXPECT_EQ(ElapsedText(0), L"0:00");
  EXPECT_EQ(ElapsedText(61), L"1:01");
  EXPECT_EQ(ElapsedText(3600 + 5 * 60 + 9), L"1:05:09");
}

}  // namespace
}  // namespace vexa::vexadesk
