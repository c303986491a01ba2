/*
 * Tests how a DLL is judged a game password stealer from three inputs: its path, the facts of its
 * version resource and its bytes. No real DLL is needed, since Judge builds a lowered work copy
 * from a string and hands it to JudgeDll with made-up facts. Each row of the gate test changes
 * what one gate sees, so the expected name shows whether that gate let the file through. The
 * remaining tests cover the excluded paths and two helpers, the company name clean-up and the game
 * text search.
 */
#include "scan/content/dll_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "scan/content/work_copy.h"
#include "tests/scan/content/detection_names.h"

namespace vexa::scan::content {
namespace {

using namespace vexa::test;

const text::CodePage kGbk = text::CodePage::Gbk();
// Every image starts like this: zero bytes come long before any text.
const std::string kImageStart("MZ\x90\0\x03\0\0\0", 8);
const std::string kPath = "C:\\PROGRAM FILES\\GAME\\HELPER.DLL";

// The length is passed along, so zero bytes inside the text do not end it. With kAllBytes the
// lowering goes past them too, which is why mixed-case keywords after the image start are still
// found.
std::string Judge(const std::string& path, const DllFacts& facts, const std::string& bytes) {
  const WorkCopy copy(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), LowerExtent::kAllBytes);
  std::string_view name;
  return JudgeDll(path, facts, copy.Bytes(), kGbk, &name) ? std::string(name) : kNotFound;
}

// An empty company means that the resource names none.
DllFacts Facts(VersionKind kind, const std::string& company = "") { return {kind, company}; }

TEST(DllRulesTest, GatesInOrder) {
  // The length 14 counts the leading zero byte and the 13 letters of GetSystemInfo. In the
  // lookalike row the literal is split after \xC4, because the "A" that follows is a hex digit and
  // would otherwise become part of the escape.
  const struct {
    const char* what;
    std::string path;
    DllFacts facts;
    std::string bytes;
    const std::string& expected;
  } cases[] = {
      {"no version resource, game text and keyword past the zero bytes", kPath, Facts(VersionKind::kNone),
       kImageStart + kChuanqi + std::string("\0GetSystemInfo", 14), kChuanqiStealer},
      {"both game texts", kPath, Facts(VersionKind::kNone), kImageStart + kChuanqi + kQiji + "getsysteminfo",
       kQijiStealer},
      {"application of another company", kPath, Facts(VersionKind::kApplication, "GAME TOOLS"),
       kImageStart + kQiji + "Modem", kQijiStealer},
      {"a declared DLL with game text passes the type gate", kPath, Facts(VersionKind::kOther, "GAME TOOLS"),
       kImageStart + kChuanqi + "ProXy", kChuanqiStealer},
      {"a declared DLL without game text", kPath, Facts(VersionKind::kOther), kImageStart + "getsysteminfo",
       kNotFound},
      {"GLOBALC.DLL without game text", "C:\\X\\GLOBALC.DLL", Facts(VersionKind::kOther),
       kImageStart + "getsysteminfo", kNotFound},
      {"Microsoft anywhere in the company", kPath, Facts(VersionKind::kApplication, "THE MICROSOFT CORPORATION"),
       kImageStart + kChuanqi + "getsysteminfo", kNotFound},
      {"keywords without game text", kPath, Facts(VersionKind::kNone), kImageStart + "getsysteminfo sound jpeg",
       kNotFound},
      {"game text without keywords", kPath, Facts(VersionKind::kNone), kImageStart + kChuanqi + "hello", kNotFound},
      {"GBK keyword", kPath, Facts(VersionKind::kNone), kImageStart + kChuanqi + "\xD4\xDA\xCF\xDF\xC9\xB1\xB6\xBE",
       kChuanqiStealer},
      {"keyword with a backslash", kPath, Facts(VersionKind::kNone), kImageStart + kChuanqi + "LIB\\I386",
       kChuanqiStealer},
      // A GBK character whose trail byte is "A" does not make "ASUSTIPS".
      {"lookalike of an excluded name", "C:\\\xC4" "ASUSTIPS\\X.DLL", Facts(VersionKind::kNone),
       kImageStart + kChuanqi + "sound", kChuanqiStealer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Judge(c.path, c.facts, c.bytes), c.expected);
  }
}

TEST(DllRulesTest, ExcludedPathsAreNeverReported) {
  const std::string stealer = kImageStart + kChuanqi + "getsysteminfo";
  // The same bytes must be reported under an ordinary path first; otherwise the rows below could
  // pass for a reason unrelated to their paths.
  ASSERT_EQ(Judge(kPath, Facts(VersionKind::kNone), stealer), kChuanqiStealer);
  for (const char* path : {"C:\\UNINST\\X.DLL", "C:\\X\\APIHOOKDLL.DLL", "C:\\X\\INSERT.DLL", "C:\\X\\MOUSEHUK.DLL",
                           "C:\\X\\CMIRMDRV.DLL", "C:\\PROGRAM FILES\\ASUSTIPS\\TIPS.DLL"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Judge(path, Facts(VersionKind::kNone), stealer), kNotFound);
  }
}

TEST(DllRulesTest, CompanyNameIsTrimmedAndUpperCased) {
  EXPECT_EQ(NormalizeCompanyName("  MicroSoft Corp.  ", kGbk), "MICROSOFT CORP.");
  EXPECT_EQ(NormalizeCompanyName("   ", kGbk), "");
  // 0xC4 0x61 is one GBK character, so its trail byte, an ASCII "a", must stay as it is while the
  // letters after it are raised.
  EXPECT_EQ(NormalizeCompanyName("\xC4\x61 co", kGbk), "\xC4\x61 CO");
}

TEST(DllRulesTest, GameMarkIsAPlainByteSearch) {
  // Two zero bytes come first, so a search that treats the data as a C string would find nothing.
  EXPECT_TRUE(HasGameMark(std::string("\0\0", 2) + kQiji));
  EXPECT_TRUE(HasGameMark("x" + kChuanqi));
  // Only three of the four bytes of kChuanqi: a partial text does not count.
  EXPECT_FALSE(HasGameMark("\xB4\xAB\xC6"));
}

}  // namespace
}  // namespace vexa::scan::content
