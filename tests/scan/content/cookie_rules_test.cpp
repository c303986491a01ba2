/*
 * Checks the rules that judge a cookie file by its path and name, without any file on disk. The
 * path checks take an upper-case path and look for table texts in it; the name checks first reduce
 * the path to a lower-case name with CookieNameOf and then compare it with wildcard patterns. GBK
 * paths appear throughout because a trail byte can equal an ASCII letter, a dot or a backslash and
 * must not be taken for one.
 */
#include "scan/content/cookie_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scan/content/cookie_tables.h"

namespace vexa::scan::content {
namespace {

const text::CodePage kGbk = text::CodePage::Gbk();

// Folds the result and the output name into one text: "" stands for no match, so a row can expect
// either with one comparison.
std::string PathName(const std::string& upperPath) {
  std::string_view name;
  return MatchCookiePath(upperPath, kGbk, &name) ? std::string(name) : "";
}

TEST(CookieRulesTest, FirstPathRowFoundAnywhereInThePathWins) {
  // The order of the table decides, not the position in the path: the second path also contains
  // DOUBLECLICK but gets the name of the SEXY row.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\WINDOWS\\COOKIES\\USER@DOUBLECLICK[1].TXT", "DoubleClick Cookie"},
      {"C:\\DOCUMENTS AND SETTINGS\\SEXY\\COOKIES\\USER@DOUBLECLICK[1].TXT", "Adult Cookie"},
      {"C:\\DOCUMENTS AND SETTINGS\\MOTHER\\COOKIES\\USER@X[1].TXT", "Other Cookie"},
      {"C:\\COOKIES\\USER@ADS.EXAMPLE[1].TXT", "Ads. Cookie"},
      {"C:\\COOKIES\\USER@SEXTRACKER[1].TXT", "Adult Cookie"},
      {"C:\\COOKIES\\USER@HYPERTRACKER[2].TXT", "HyperTracker Cookie"},
      {"C:\\COOKIES\\USER@2TO7[1].TXT", "2to7 tracking cookie"},
      {"C:\\COOKIES\\USER@WEB\\RELATED.HTM", "Spyware Cookie"},
      {"C:\\COOKIES\\USER@EXAMPLE[1].TXT", ""},
      // "\xC4S" is one GBK character: its trail byte does not start "SEX".
      {"C:\\COOKIES\\\xC4SEX@EXAMPLE[1].TXT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathName(c.path), c.name);
  }
}

TEST(CookieRulesTest, TrackingDomainsAreLookedForInThePath) {
  EXPECT_TRUE(PathHasTrackingDomain("C:\\COOKIES\\USER@IMRWORLDWIDE[1].TXT", kGbk));
  EXPECT_TRUE(PathHasTrackingDomain("C:\\COOKIES\\USER@WWW.ADRIVER[1].TXT", kGbk));
  EXPECT_FALSE(PathHasTrackingDomain("C:\\COOKIES\\USER@EXAMPLE[1].TXT", kGbk));
}

TEST(CookieRulesTest, CookieNameIsTheLastComponentBeforeItsLastDot) {
  EXPECT_EQ(CookieNameOf("C:\\COOKIES\\USER@AD.4-COUNTER[1].TXT", kGbk), "user@ad.4-counter[1]");
  // The only dot is in the folder, so nothing is cut from the name.
  EXPECT_EQ(CookieNameOf("C:\\A.B\\USER@X[1]", kGbk), "user@x[1]");
  EXPECT_EQ(CookieNameOf("USER@X[1].TXT", kGbk), "user@x[1]");
  // Trail bytes 0x5C and 0x2E are no separator or dot; trail byte "A" keeps its case.
  EXPECT_EQ(CookieNameOf("C:\\COOKIES\\\xD5\x5CU@X\xB1\x2E\xC4\x41", kGbk), "\xD5\x5Cu@x\xB1\x2E\xC4\x41");
  // The name has 302 characters and is cut to 255: "u@" and 253 times "x".
  const std::string longName = "U@" + std::string(300, 'X');
  EXPECT_EQ(CookieNameOf("C:\\COOKIES\\" + longName + ".TXT", kGbk), "u@" + std::string(253, 'x'));
}

TEST(CookieRulesTest, WildcardStopsAtTheFirstStopCharacter) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*@*.4-counter[", "user@ad.4-counter[1]", true},
      {"*@*.4-counter[", "user@example.com.4-counter[1]", false},  // the second "*" ends at the first dot
      {"*@*.dotcomtoolbar*[", "user@www.dotcomtoolbar2[1]", true},
      {"*@*.dotcomtoolbar*[", "user@example.com", false},
      {"*@doubleclick", "user@doubleclick[3]", true},  // a leading part is enough
      {"*@doubleclick", "user@doublec", false},
      {"*@b", "a@c@b", false},  // no backtracking to the second "@"
      {"*@zedo[", "user@zedo.com[1]", false},
      {"", "anything", true},
      {"*@", "user", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches);
  }
}

TEST(CookieRulesTest, NamePatternsCoverListedAndAddedSites) {
  EXPECT_TRUE(MatchesCookieNamePattern("user@ad.4-counter[1]"));
  EXPECT_TRUE(MatchesCookieNamePattern("user@~~local~~[1]"));
  EXPECT_TRUE(MatchesCookieNamePattern("user@www.burstnet[2]"));
  EXPECT_FALSE(MatchesCookieNamePattern("user@example[1]"));
  EXPECT_FALSE(MatchesCookieNamePattern("user@example.com"));

  // Pins one position and the number of patterns ending in "[", so an entry lost or shifted in the
  // long table is noticed.
  EXPECT_EQ(kCookieNamePatterns[366], "*@~~local~~[");
  // back() needs a non-empty text, so the table may hold no empty pattern; such a pattern would
  // also match every name.
  EXPECT_EQ(std::count_if(kCookieNamePatterns.begin(), kCookieNamePatterns.end(),
                          [](std::string_view p) { return p.back() == '['; }),
            255);
}

}  // namespace
}  // namespace vexa::scan::content
