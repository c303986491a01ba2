#include "scan/scan_path.h"

#include <gtest/gtest.h>

namespace vexa::scan {
namespace {

const text::CodePage& Gbk() {
  static const text::CodePage cp = text::CodePage::Gbk();
  return cp;
}

TEST(ExtensionOfTest, RunsFromTheLastDotOfTheWholePath) {
  struct Case {
    const char* upperPath;
    const char* extension;
  } const cases[] = {
      {"C:\\TEMP\\PAGE.HTML", ".HTML"},
      {"C:\\TEMP\\ARCHIVE.TAR.GZ", ".GZ"},
      {"C:\\A.B\\FILE", ".B\\FILE"},  // a dot in a folder name counts
      {"C:\\TEMP\\README", "C:\\TEMP\\README"},
      {"C:\\TEMP\\TRAIL.", "."},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upperPath);
    EXPECT_EQ(ExtensionOf(c.upperPath, Gbk()), c.extension);
  }
}

TEST(ExtensionOfTest, ATrailByteIsNotADot) {
  // Under a code page whose lead bytes take 0x2E as a trail byte, the dot of
  // the double-byte character must not count; GBK trail bytes never are 0x2E,
  // so a custom code page stands in.
  const unsigned char ranges[] = {0x81, 0xFE};
  const text::CodePage cp = text::CodePage::FromLeadByteRanges(ranges, 1);
  EXPECT_EQ(ExtensionOf("C:\\X.EXE\\\x81.Y", cp), ".EXE\\\x81.Y");
  EXPECT_EQ(ExtensionOf("C:\\\x81.", cp), "C:\\\x81.");
}

TEST(ScanPathTest, QuarantineAndDllNeedTheExactUpperCasedExtension) {
  EXPECT_TRUE(IsQuarantined(".MALICIOUS"));
  EXPECT_FALSE(IsQuarantined(".MALICIOUS\\FILE"));
  EXPECT_FALSE(IsQuarantined(".malicious"));  // ScanFile upper-cases first
  EXPECT_FALSE(IsQuarantined("MALICIOUS"));
  EXPECT_TRUE(IsDll(".DLL"));
  EXPECT_FALSE(IsDll(".DLL.TXT"));
}

// The host's view of which paths ScanFile skips unexamined.
TEST(ScanPathTest, QuarantinedPathInAnyCaseAsScanFileSeesIt) {
  struct Case {
    const char* path;
    bool quarantined;
  } cases[] = {
      {"Z:\\T\\payload.MALICIOUS", true},
      {"Z:\\T\\EICAR.COM.malicious", true},
      {"Z:\\T\\x.MaLiCiOuS", true},
      {"Z:\\T\\x.malicious.txt", false},
      {"Z:\\T.malicious\\file", false},  // the dot is in a folder name
      {"Z:\\T\\PAYLOA~1.MAL", false},    // a short name reaches the engine as it is
      {"Z:\\T\\\x81.malicious", false},  // a trail byte, not a dot: the engine examines it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsQuarantinedPath(c.path, Gbk()), c.quarantined);
  }
}

TEST(ScanPathTest, CookieCandidateNeedsBackslashCookieAndTxt) {
  struct Case {
    const char* upperPath;
    bool candidate;
  } const cases[] = {
      {"C:\\WINDOWS\\COOKIES\\USER@ADS[1].TXT", true},
      {"C:\\DATA\\COOKIE.TXT", true},
      {"C:\\DATA\\MYCOOKIE.TXT", false},
      {"C:\\WINDOWS\\COOKIES\\INDEX.DAT", false},
      {"C:\\COOKIES.D\\FILE", false},
      // 0x5C is the trail byte of the double-byte character 0x81 0x5C.
      {"C:\\\x81\\COOKIE.TXT", false},
      {"C:\\\x81\\\\COOKIE.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upperPath);
    const std::string path = c.upperPath;
    EXPECT_EQ(IsCookieCandidate(path, ExtensionOf(path, Gbk()), Gbk()), c.candidate);
  }
}

}  // namespace
}  // namespace vexa::scan
