/*
 * Feeds in-memory bytes through a lower-casing work copy into the script checks and compares the
 * detection name that comes back. Check joins the two steps, so a case states just a check, its
 * bytes and the expected name. The first tests fix which phrases count and how near the end one
 * may start. The later ones fix where lower-casing stops, first through the checks and then on the
 * work copy alone.
 */
#include "scan/content/script_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "scan/content/work_copy.h"
#include "tests/scan/content/detection_names.h"

namespace vexa::scan::content {
namespace {

using namespace vexa::test;


// 57 characters, of which substr(0, 56) below drops the closing quote. The literal is raw, so the
// doubled backslashes reach the check as two bytes each.
const std::string kRunKeyLiteral = R"x("hkcu\\software\\microsoft\\windows\\currentversion\\run")x";
const std::string kFsObject = R"x(Set FS = CreateObject("Scripting.FileSystemObject"))x";
const std::string kOutFile = R"x(set outfile=fs.createtextfile(server.mappath(request("path"))))x";

// The detection name, or "" when the check finds nothing; the bytes go
// through the same work copy as a mapped file does.
std::string Check(ScriptCheck check, const std::string& bytes) {
  const WorkCopy copy(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                      LowerExtent::kToFirstZeroByte);
  std::string_view name;
  return RunScriptCheck(check, copy.Bytes(), &name) ? std::string(name) : kNotFound;
}

// Keeps a phrase clear of the end-of-file limit: 20 dots exceed the 12 bytes of the paired checks,
// and 80 the 68 of the .js check.
std::string Padding(std::size_t n) { return std::string(n, '.'); }

struct Case {
  const char* what;
  ScriptCheck check;
  std::string bytes;
  const std::string& expected;
};

// A paired check needs both phrases of the same pair, and the mail rows show that neither order
// nor a gap of 100000 bytes matters. A .js key counts without a partner.
TEST(ScriptChecksTest, FindsPairsAndKeysAsWritten) {
  const Case cases[] = {
      {"wave then base64", ScriptCheck::kEml,
       "Content-Type: AUDIO/X-WAV;\r\nContent-Transfer-Encoding: Base64\r\n\r\n" + Padding(20), kMail},
      {"base64 then wave, far apart", ScriptCheck::kEml,
       "encoding: base64\r\n" + Padding(100000) + "type: audio/x-wav\r\n" + Padding(20), kMail},
      {"wave alone", ScriptCheck::kEml, "type: audio/x-wav" + Padding(20), kNotFound},
      {"base64 alone", ScriptCheck::kEml, "encoding: base64" + Padding(20), kNotFound},
      {"redirect in any case and a mail link", ScriptCheck::kHtm,
       R"x(<script>SetTimeout("Document.Location.HREF='x.EML'",10)</script>)x" + Padding(20), kPage},
      {"redirect without mail link", ScriptCheck::kHtm,
       R"x(<script>setTimeout("document.location.href='x.htm'",10)</script>)x" + Padding(20), kNotFound},
      {"file-system object and text file", ScriptCheck::kAsp, kFsObject + "\r\n" + kOutFile + Padding(20), kAsp},
      {"testfile and thisfile", ScriptCheck::kAsp,
       R"x(thisfile.writeline("set outfile=fs.createtextfile(server.mappath(request(""path"")))"))x"
       "\r\n"
       R"x(testfile=server.mappath(""&request("path")&""))x" +
           Padding(20),
       kAsp},
      {"both GBK texts", ScriptCheck::kAsp, "<title>" + kHaiyang + kTrojan + "</title>" + Padding(20), kAsp},
      {"halves of two different pairs", ScriptCheck::kAsp, kFsObject + kTrojan + Padding(20), kNotFound},
      {"run key with doubled backslashes", ScriptCheck::kJs, "x.RegWrite(" + kRunKeyLiteral + ");" + Padding(80),
       kScript},
      {"run key with single backslashes", ScriptCheck::kJs,
       R"x(x.RegWrite("hkcu\software\microsoft\windows\currentversion\run");)x" + Padding(80), kNotFound},
      {"lanman flags key", ScriptCheck::kJs,
       R"x(w.RegWrite("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan\\RWC$\\Flags", 302);)x" +
           Padding(80),
       kSharedDiskScript},
      {"extension without a check", ScriptCheck::kNone, kHaiyang + kTrojan + Padding(20), kNotFound},
  };
  // EXPECT_EQ lets the loop go on after a failing row, and the trace names that row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.check, c.bytes), c.expected);
  }
}

TEST(ScriptChecksTest, LastStartPositionIsTwelveOrSixtyEightBytesFromTheEnd) {
  const std::string wave = "audio/x-wav";
  // base64 starting at L-12 is seen, at L-11 it is not.
  EXPECT_EQ(Check(ScriptCheck::kEml, wave + Padding(10) + "base64" + Padding(6)), kMail);
  // 11 + 10 + 6 + 5 = 32 bytes, so base64 starts at 21, which is L-11.
  EXPECT_EQ(Check(ScriptCheck::kEml, wave + Padding(10) + "base64" + Padding(5)), kNotFound);
  // Either phrase in the last 11 bytes is lost, whichever comes first.
  EXPECT_EQ(Check(ScriptCheck::kEml, "base64" + Padding(10) + wave), kNotFound);
  // kTrojan is 4 bytes, so 7 dots put its start at L-11; the 8 dots of the next case move it to
  // L-12.
  EXPECT_EQ(Check(ScriptCheck::kAsp, kHaiyang + Padding(10) + kTrojan + Padding(7)), kNotFound);
  EXPECT_EQ(Check(ScriptCheck::kAsp, kHaiyang + Padding(10) + kTrojan + Padding(8)), kAsp);

  // The run key literal is 56 bytes; its last start position is L-68.
  EXPECT_EQ(Check(ScriptCheck::kJs, kRunKeyLiteral.substr(0, 56) + Padding(12)), kScript);
  // 68 bytes leave 0 as the sole start position, and the leading dot moves the key to 1.
  EXPECT_EQ(Check(ScriptCheck::kJs, "." + kRunKeyLiteral.substr(0, 56) + Padding(11)), kNotFound);
}

TEST(ScriptChecksTest, ShortFilesMeetNoCheck) {
  EXPECT_EQ(Check(ScriptCheck::kAsp, kHaiyang + "x"), kNotFound);  // 11 bytes
  EXPECT_EQ(Check(ScriptCheck::kAsp, std::string()), kNotFound);
  // The key is complete, but one byte short of 68 there is no start position to try.
  EXPECT_EQ(Check(ScriptCheck::kJs, kRunKeyLiteral.substr(0, 56) + Padding(11)), kNotFound);  // 67 bytes
}

TEST(ScriptChecksTest, TextAfterTheFirstZeroByteKeepsItsCase) {
  const std::string upperFs = R"x(SET FS = CREATEOBJECT("SCRIPTING.FILESYSTEMOBJECT"))x";
  EXPECT_EQ(Check(ScriptCheck::kAsp, upperFs + kOutFile + Padding(20)), kAsp);
  // The explicit length 2 keeps the zero byte in the string. kOutFile is lower-case already, so
  // the miss comes from upperFs alone.
  EXPECT_EQ(Check(ScriptCheck::kAsp, std::string("x\0", 2) + upperFs + kOutFile + Padding(20)), kNotFound);
  // Lower-case text after a zero byte is still searched.
  EXPECT_EQ(Check(ScriptCheck::kAsp, std::string("x\0", 2) + kHaiyang + kTrojan + Padding(20)), kAsp);
  // The ".js" check compares past the window without regard to case.
  EXPECT_EQ(Check(ScriptCheck::kJs, std::string("\0", 1) + R"x("hkcu\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")x" +
                                        Padding(20)),
            kScript);
}

// Folding goes byte by byte: 0x41 becomes 0x61 even after 0xC4, where GBK would read it as a trail
// byte. '[' directly follows 'Z' in ASCII and must stay.
TEST(WorkCopyTest, LowerCasesOnlyAsciiLettersUpToTheChosenExtent) {
  const std::string bytes("AbZ\xC4\x41[\0Q\xC6", 9);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Q lies after the zero byte at index 6, so it stays here and turns into q under kAllBytes.
  EXPECT_EQ(WorkCopy(data, bytes.size(), LowerExtent::kToFirstZeroByte).Bytes(),
            std::string_view("abz\xC4\x61[\0Q\xC6", 9));
  EXPECT_EQ(WorkCopy(data, bytes.size(), LowerExtent::kAllBytes).Bytes(), std::string_view("abz\xC4\x61[\0q\xC6", 9));
  EXPECT_TRUE(WorkCopy(nullptr, 0, LowerExtent::kAllBytes).Bytes().empty());
}

// The size still reports kWorkCopySize, yet the last input byte gives way to a zero, so a full
// copy holds one byte less of the file.
TEST(WorkCopyTest, LastByteOfAFullCopyIsZero) {
  const std::string full(kWorkCopySize, 'A');
  const WorkCopy copy(reinterpret_cast<const std::uint8_t*>(full.data()), full.size(), LowerExtent::kAllBytes);
  ASSERT_EQ(copy.Bytes().size(), kWorkCopySize);
  EXPECT_EQ(copy.Bytes()[kWorkCopySize - 2], 'a');
  EXPECT_EQ(copy.Bytes()[kWorkCopySize - 1], '\0');
}

}  // namespace
}  // namespace vexa::scan::content
