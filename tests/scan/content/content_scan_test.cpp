// The content detectors through the real DLL: files of each kind written at
// test time (fixture DLLs built with the tests), scanned with ScanFile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scan/content/detection_names.h"
#include "tests/scan/engine_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

// A raw string, so the backslashes really are doubled, as they stand in script source. The
// run-single.js case has single ones and must not be found.
const std::string kRunKey = R"x("hkcu\\software\\microsoft\\windows\\currentversion\\run")x";

std::string Padding(std::size_t n) { return std::string(n, ' '); }

// All tests share one temporary folder, one loaded DLL and one kernel, so each test has to write
// its files under names of its own.
class ContentScanTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each object needs the one before it: the DLL is set up in the folder and the kernel comes
    // from the DLL. Teardown runs the other way round, so the kernel is released while its DLL
    // object still exists.
    folder_ = new TempFolder();
    dll_ = new VexaDll(folder_->Path());
    kernel_ = new platform::ComPtr<IScanKernel>(dll_->NewKernel());
  }
  static void TearDownTestSuite() {
    delete kernel_;
    delete dll_;
    delete folder_;
  }

  // The item's TrojanName, or "" when nothing was found; ScanFile must
  // answer `expected` (a failure for a file that could not be read).
  static std::string Scan(const std::string& path, HRESULT expected = S_OK) {
    const platform::ComPtr<IFileScan> scan = FileScanOf(*kernel_);
    if (!scan) return "<no IFileScan>";
    long infected = -1;
    // Both outputs start with values that ScanFile must replace. If it leaves either untouched,
    // even when it fails, the answer is neither 0 with null nor 1 with an item, and the scan
    // counts as a bad answer.
    IReportItem* item = reinterpret_cast<IReportItem*>(1);
    EXPECT_EQ(scan->ScanFile(path.c_str(), &infected, &item), expected) << path;
    // kNotFound is the empty string, so "<bad answer>" and "<no IFileScan>" can never pass for a
    // clean file or for a detection name.
    if (infected == 0 && item == nullptr) return kNotFound;
    if (infected != 1 || item == nullptr || item == reinterpret_cast<IReportItem*>(1)) return "<bad answer>";
    // The name is copied out before the release, since ScanFile handed over a reference that this
    // helper must give back.
    const std::string name = TextProperty(item, "TrojanName");
    item->Release();
    return name;
  }

  static std::string Write(const std::string& relative, const std::string& bytes) {
    return folder_->Write(relative, bytes);
  }
  // A fixture DLL built with the tests, written under relative.
  static std::string CopyFixture(const std::string& fixture, const std::string& relative) {
    const std::string source = ProgramFolder() + "\\content_fixtures\\" + fixture + ".dll";
    const platform::UniqueFile file(
        CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file) << source;
    // If the open failed the buffer is empty and read stays 0, so only the check on the file
    // reports the failure.
    std::vector<std::uint8_t> bytes(file ? GetFileSize(file.get(), nullptr) : 0);
    DWORD read = 0;
    if (!bytes.empty()) {
      EXPECT_TRUE(ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr));
    }
    EXPECT_EQ(read, bytes.size());
    return folder_->Write(relative, bytes);
  }

  // Plain pointers, so that SetUpTestSuite and TearDownTestSuite decide the lifetimes instead of
  // static construction and destruction.
  static TempFolder* folder_;
  static VexaDll* dll_;
  static platform::ComPtr<IScanKernel>* kernel_;
};

TempFolder* ContentScanTest::folder_ = nullptr;
VexaDll* ContentScanTest::dll_ = nullptr;
platform::ComPtr<IScanKernel>* ContentScanTest::kernel_ = nullptr;

// expected is a reference. Where a row gives a literal such as "DoubleClick Cookie", brace
// initialization keeps the temporary string alive as long as the array; building a FileCase with
// parentheses would leave it dangling.
struct FileCase {
  const char* file;
  std::string bytes;
  const std::string& expected;
};

// Most rows come in pairs that differ in one respect. page.htm and page.html have the same bytes,
// so only the extension decides; mail-wave-only.eml lacks the base64 half; mail-reversed.eml has
// both halves in the other order, far apart and in other letter case.
TEST_F(ContentScanTest, ScriptPageAndMailFiles) {
  const std::string redirect = R"x(<script>SetTimeOut("Document.Location.Href='mail/x.EML'", 100)</script>)x";
  const std::string upperFs = R"x(SET FS = CREATEOBJECT("SCRIPTING.FILESYSTEMOBJECT"))x";
  const std::string outFile = R"x(set outfile=fs.createtextfile(server.mappath(request("path"))))x";
  // In shell-after-zero.asp the explicit length 3 keeps the NUL inside the string. The text after
  // it is the same as in shell-upper.asp, yet must not be found, so for this kind of file the
  // search ends at the first zero byte.
  const FileCase cases[] = {
      {"mail.eml", "Content-Type: audio/x-wav;\r\n\r\nContent-Transfer-Encoding: BASE64\r\n" + Padding(20), kMail},
      {"mail-reversed.eml", "Content-Transfer-Encoding: base64\r\n" + Padding(5000) + "type: Audio/X-Wav\r\n", kMail},
      {"mail-wave-only.eml", "Content-Type: audio/x-wav;\r\n" + Padding(20), kNotFound},
      {"mail-late.eml", "Content-Type: audio/x-wav;\r\n" + Padding(20) + "base64" + Padding(5), kNotFound},
      {"page.htm", redirect + Padding(20), kPage},
      {"page.html", redirect + Padding(20), kNotFound},
      {"shell.asp", "<%' " + kHaiyang + " " + kTrojan + " %>" + Padding(20), kAsp},
      {"shell-upper.asp", upperFs + "\r\n" + outFile + Padding(20), kAsp},
      {"shell-after-zero.asp", std::string("<%\0", 3) + upperFs + "\r\n" + outFile + Padding(20), kNotFound},
      {"run.js", "var s = new ActiveXObject('WScript.Shell'); s.RegWrite(" + kRunKey + ", 'x');" + Padding(70),
       kScript},
      {"run-single.js",
       R"x(s.RegWrite("hkcu\software\microsoft\windows\currentversion\run", 'x');)x" + Padding(70), kNotFound},
      {"share.js",
       R"x(s.RegWrite("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan\\RWC$\\Flags", 302);)x" +
           Padding(70),
       kSharedDiskScript},
      {"empty.eml", "", kNotFound},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Scan(Write(c.file, c.bytes)), c.expected);
  }
}

// The limit is 524288 bytes and both halves of the mail rule must lie below it.
TEST_F(ContentScanTest, OnlyTheFirst512KiBAreSearched) {
  const std::string head = "Content-Transfer-Encoding: base64\r\n";
  const std::string wave = "Content-Type: audio/x-wav;\r\n";
  // The padding allows for the head, so the wave line starts at exactly 520000 and ends at 520028,
  // inside the limit. In the next file it starts at 35 + 530000 = 530035, beyond it.
  EXPECT_EQ(Scan(Write("big.eml", head + Padding(520000 - head.size()) + wave + Padding(100))), kMail);
  EXPECT_EQ(Scan(Write("huge.eml", head + Padding(530000) + wave + Padding(100))), kNotFound);
}

TEST_F(ContentScanTest, CookieFiles) {
  // The content names only example.com, and the rows that share it expect different names, so the
  // verdict must come from the path.
  const std::string cookie = "id\n123\nexample.com/\n1024\n";
  // The empty files separate the two name checks: the adriver row shows that the domain table is
  // skipped for them, the zedo row that the name patterns are not. In the example.com.4-counter
  // row the extra dot defeats the pattern that matches ad.4-counter.
  const FileCase cases[] = {
      {"Cookies\\user@doubleclick[1].txt", cookie, "DoubleClick Cookie"},
      {"Cookies\\user@ad.4-counter[1].txt", cookie, kTrackingCookie},
      {"Cookies\\user@example.com.4-counter[1].txt", cookie, kNotFound},
      {"Cookies\\user@imrworldwide[1].txt", cookie, kTrackingCookie},
      {"Cookies\\user@www.adriver[1].txt", "", kNotFound},  // an empty file skips the domain table
      {"Cookies\\user@zedo[1].txt", "", kTrackingCookie},      // but not the name patterns
      {"Cookies\\notes.txt", "shopping list\n", kNotFound},
      {"Cookies\\user@www.burstnet[1].txt", cookie, kTrackingCookie},
      {"SexyUser\\Cookies\\user@example[1].txt", cookie, "Adult Cookie"},
      {"Brother\\Cookies\\user@example[1].txt", cookie, "Other Cookie"},
      {"Cookies\\user@ads.example[1].txt", cookie, "Ads. Cookie"},
      {"Data\\Cookie-ValueClick.txt", "x", "ValueClick Cookie"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Scan(Write(c.file, c.bytes)), c.expected);
  }
}

TEST_F(ContentScanTest, CookieHeldOpenForWritingIsStillRead) {
  const std::string path = Write("Cookies\\user@webSideStory[1].txt", "id\n1\n");
  // This handle has write access, so any later open that does not itself share writing fails with
  // a sharing violation. Its own share mode still lets others read.
  const platform::UniqueFile writer(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_EQ(Scan(path), kTrackingCookie);
}

// Called in place of CreateFileA, so the signature and the calling convention must match it
// exactly. The last error has to be set, because the expected HRESULT is built from that code.
HANDLE WINAPI DeniedCreateFile(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

TEST_F(ContentScanTest, FilesThatCannotBeOpened) {
  const std::string cookie = "id\n123\n";
  // All files are written before the patch is in place, so each one exists and can be read; only
  // the engine's open is refused.
  const std::string zedo = Write("Locked\\Cookies\\user@zedo[1].txt", cookie);
  const std::string domain = Write("Locked\\Cookies\\user@imrworldwide[1].txt", cookie);
  const std::string doubleClick = Write("Locked\\Cookies\\user@doubleclick[1].txt", cookie);
  const std::string stealer = CopyFixture("fx_plain_chuanqi", "Locked\\helper.dll");
  const std::string asp = Write("Locked\\shell.asp", kHaiyang + kTrojan + Padding(20));

  // An import table belongs to one module, so only calls made from the DLL are diverted, not the
  // test program's own.
  const IatPatch denied(dll_->module(), "KERNEL32.dll", "CreateFileA",
                        reinterpret_cast<const void*>(&DeniedCreateFile));
  ASSERT_TRUE(denied.Active());
  // A cookie is still judged by its path and its name, not by the domain
  // table; everything else was not examined and says why.
  const HRESULT denial = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  EXPECT_EQ(Scan(zedo), kTrackingCookie);
  EXPECT_EQ(Scan(doubleClick), "DoubleClick Cookie");
  EXPECT_EQ(Scan(domain, denial), kNotFound);
  EXPECT_EQ(Scan(stealer, denial), kNotFound);
  EXPECT_EQ(Scan(asp, denial), kNotFound);
}

TEST_F(ContentScanTest, GameStealerDlls) {
  // fx_plain_chuanqi is used twice: under plain it is a stealer, under AsusTips it is not, so the
  // folder alone changes the verdict. fx_plain_both shows which name wins when a file has both
  // game texts.
  const struct {
    const char* fixture;
    const char* file;
    const std::string& expected;
  } cases[] = {
      {"fx_microsoft_app", "ms\\helper.dll", kNotFound},
      {"fx_app_chuanqi", "app\\helper.dll", kChuanqiStealer},
      {"fx_dll_keyword", "dll\\helper.dll", kNotFound},
      {"fx_dll_qiji", "dll\\game.dll", kQijiStealer},
      {"fx_plain_chuanqi", "plain\\helper.dll", kChuanqiStealer},
      {"fx_plain_both", "plain\\both.dll", kQijiStealer},
      {"fx_plain_keyword", "plain\\keyword.dll", kNotFound},
      {"fx_plain_game", "plain\\game.dll", kNotFound},
      {"fx_plain_chuanqi", "AsusTips\\helper.dll", kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Scan(CopyFixture(c.fixture, c.file)), c.expected);
  }
  // The parent folder is missing too, so Windows answers "path not found" and not "file not
  // found". Scan still insists on 0 and a null item beside that failure.
  EXPECT_EQ(Scan(folder_->Path() + "\\missing\\absent.dll", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)), kNotFound);
}

// The engine is a module of every host process, so the process check scans
// its own DLL: the game names it looks for must not make it find itself.
TEST_F(ContentScanTest, TheEngineDllItselfIsNoStealer) {
  EXPECT_EQ(Scan(dll_->folder() + "\\vexa.dll"), kNotFound);
  EXPECT_EQ(Scan(ProgramFolder() + "\\vexa.dll"), kNotFound);
}

}  // namespace
}  // namespace vexa::test
