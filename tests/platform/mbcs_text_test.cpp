#include "platform/mbcs_text.h"

#include <gtest/gtest.h>

namespace vexa::text {
namespace {

const CodePage kGbk = CodePage::Gbk();
// "\xD5\x5C" and "\xB1\x2E": GBK characters whose trail bytes are '\\' and '.';
// "\xC4\x41" has the trail byte 'A'.

TEST(MbcsTextTest, CasingChangesOnlySingleByteLetters) {
  EXPECT_EQ(Upper("c:\\a\xC4\x61z", kGbk), "C:\\A\xC4\x61Z");
  EXPECT_EQ(Lower("C:\\A\xC4\x41Z", kGbk), "c:\\a\xC4\x41z");
  EXPECT_EQ(Upper("\xC4", kGbk), "\xC4");  // a lone lead byte at the end
  EXPECT_EQ(Upper("a\xC4\x61", CodePage::SingleByte()), "A\xC4\x41");
}

TEST(MbcsTextTest, CharacterSearchSkipsTrailBytes) {
  const std::string path = "C:\\X\xD5\x5C\xB1\x2E";
  EXPECT_EQ(FindLastChar(path, '\\', kGbk), 2u);
  EXPECT_EQ(FindLastChar(path, '.', kGbk), std::string_view::npos);
  EXPECT_EQ(FindFirstChar("A.B.C", '.', kGbk), 1u);
  EXPECT_EQ(FindLastChar("A.B.C", '.', kGbk), 3u);
  EXPECT_EQ(FindLastChar(path, '\\', CodePage::SingleByte()), 5u);
}

TEST(MbcsTextTest, TextSearchMatchesOnlyAtCharacterBoundaries) {
  EXPECT_EQ(FindSubtext("\xC4\x41\x42", "AB", kGbk), std::string_view::npos);
  EXPECT_EQ(FindSubtext("\xC4\x41" "AB", "AB", kGbk), 2u);
  EXPECT_EQ(FindSubtext("abc", "", kGbk), 0u);
  EXPECT_TRUE(ContainsText("C:\\COOKIES\\U@X[1].TXT", "\\COOKIE", kGbk));
  EXPECT_FALSE(ContainsText("ab", "abc", kGbk));
}

TEST(MbcsTextTest, CaseInsensitiveComparisonsFoldOnlySingleByteLetters) {
  EXPECT_TRUE(EqualsIgnoringCase("C:\\Windows\xC4\x41", "c:\\WINDOWS\xC4\x41", kGbk));
  EXPECT_FALSE(EqualsIgnoringCase("\xC4\x41", "\xC4\x61", kGbk));  // trail bytes are no letters
  EXPECT_FALSE(EqualsIgnoringCase("ab", "abc", kGbk));
  EXPECT_TRUE(EqualsIgnoringCase("\xC4\x41", "\xC4\x61", CodePage::SingleByte()));
  EXPECT_TRUE(StartsWithIgnoringCase("C:\\WINDOWS\\SYSTEM32\\X.DLL", "c:\\windows\\system32\\", kGbk));
  EXPECT_TRUE(StartsWithIgnoringCase("abc", "", kGbk));
  EXPECT_FALSE(StartsWithIgnoringCase("ab", "abc", kGbk));
  // The prefix would end inside a double-byte character of s.
  EXPECT_FALSE(StartsWithIgnoringCase("C:\\\xD5\x5C", "C:\\\xD5", kGbk));
}

}  // namespace
}  // namespace vexa::text
