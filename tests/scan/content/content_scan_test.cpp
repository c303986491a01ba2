// The content detectors through the real DLL: files of each kind written at
// test time (fixture DLLs built with the tests), scanned with ScanFile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scan/engine_fixture.h"

namespace vexa::test {
namespace {

const std::string kSharedDiskScript =  // 发现脚本型硬盘共享木马
    "\xB7\xA2\xCF\xD6\xBD\xC5\xB1\xBE\xD0\xCD\xD3\xB2\xC5\xCC\xB9\xB2\xCF\xED\xC4\xBE\xC2\xED";
const std::string kScript = "\xB7\xA2\xCF\xD6\xBD\xC5\xB1\xBE\xD0\xCD\xC4\xBE\xC2\xED";  // 发现脚本型木马
const std::string kMail = "\xB7\xA2\xCF\xD6\xD3\xCA\xBC\xFE\xD0\xCD\xC4\xBE\xC2\xED";    // 发现邮件型木马
const std::string kPage = "\xB7\xA2\xCF\xD6\xCD\xF8\xD2\xB3\xD0\xCD\xC4\xBE\xC2\xED";    // 发现网页型木马
const std::string kAsp = "\xB7\xA2\xCF\xD6\x41\x53\x50\xD0\xCD\xC4\xBE\xC2\xED";        // 发现ASP型木马
const std::string kChuanqiStealer =  // 发现传奇盗号木马,密码可能已经泄漏,请立即修改密码
    "\xB7\xA2\xCF\xD6\xB4\xAB\xC6\xE6\xB5\xC1\xBA\xC5\xC4\xBE\xC2\xED,\xC3\xDC\xC2\xEB\xBF\xC9\xC4\xDC\xD2\xD1"
    "\xBE\xAD\xD0\xB9\xC2\xA9,\xC7\xEB\xC1\xA2\xBC\xB4\xD0\xDE\xB8\xC4\xC3\xDC\xC2\xEB";
const std::string kQijiStealer =  // 发现奇迹盗号木马,密码可能已经泄漏,请立即修改密码
    "\xB7\xA2\xCF\xD6\xC6\xE6\xBC\xA3\xB5\xC1\xBA\xC5\xC4\xBE\xC2\xED,\xC3\xDC\xC2\xEB\xBF\xC9\xC4\xDC\xD2\xD1"
    "\xBE\xAD\xD0\xB9\xC2\xA9,\xC7\xEB\xC1\xA2\xBC\xB4\xD0\xDE\xB8\xC4\xC3\xDC\xC2\xEB";
const std::string kTracking = "Tracking cookie";
const std::string kClean;

const std::string kRunKey = R"x("hkcu\\software\\microsoft\\windows\\currentversion\\run")x";
const std::string kHaiyang = "\xBA\xA3\xD1\xF4\xB6\xA5\xB6\xCB\xCD\xF8";  // 海阳顶端网
const std::string kTrojan = "\xC4\xBE\xC2\xED";                          // 木马

std::string Padding(std::size_t n) { return std::string(n, ' '); }

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string program = path;
  return program.substr(0, program.find_last_of('\\'));
}

class ContentScanTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    dll_ = new EngineDll(*folder_);
    kernel_ = new platform::ComPtr<IScanKernel>(dll_->NewKernel());
  }
  static void TearDownTestSuite() {
    delete kernel_;
    delete dll_;
    delete folder_;
  }

  // The item's TrojanName, or "" when the file is clean.
  static std::string Scan(const std::string& path) {
    const platform::ComPtr<IFileScan> scan = FileScanOf(*kernel_);
    if (!scan) return "<no IFileScan>";
    long infected = -1;
    IReportItem* item = reinterpret_cast<IReportItem*>(1);
    EXPECT_EQ(scan->ScanFile(path.c_str(), &infected, &item), S_OK) << path;
    if (infected == 0 && item == nullptr) return kClean;
    if (infected != 1 || item == nullptr || item == reinterpret_cast<IReportItem*>(1)) return "<bad answer>";
    const std::string name = TextProperty(item, "TrojanName");
    item->Release();
    return name;
  }

  static std::string Write(const std::string& relative, const std::string& bytes) {
    return folder_->Write(relative, bytes);
  }
  static std::string CopyFixture(const std::string& fixture, const std::string& relative) {
    const std::string target = folder_->Path() + "\\" + relative;
    for (std::size_t slash = target.find('\\', folder_->Path().size() + 1); slash != std::string::npos;
         slash = target.find('\\', slash + 1)) {
      CreateDirectoryA(target.substr(0, slash).c_str(), nullptr);
    }
    const std::string source = ProgramFolder() + "\\content_fixtures\\" + fixture + ".dll";
    EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE)) << source;
    return target;
  }

  static TempFolder* folder_;
  static EngineDll* dll_;
  static platform::ComPtr<IScanKernel>* kernel_;
};

TempFolder* ContentScanTest::folder_ = nullptr;
EngineDll* ContentScanTest::dll_ = nullptr;
platform::ComPtr<IScanKernel>* ContentScanTest::kernel_ = nullptr;

struct FileCase {
  const char* file;
  std::string bytes;
  const std::string& expected;
};

TEST_F(ContentScanTest, ScriptPageAndMailFiles) {
  const std::string redirect = R"x(<script>SetTimeOut("Document.Location.Href='mail/x.EML'", 100)</script>)x";
  const std::string upperFs = R"x(SET FS = CREATEOBJECT("SCRIPTING.FILESYSTEMOBJECT"))x";
  const std::string outFile = R"x(set outfile=fs.createtextfile(server.mappath(request("path"))))x";
  const FileCase cases[] = {
      {"mail.eml", "Content-Type: audio/x-wav;\r\n\r\nContent-Transfer-Encoding: BASE64\r\n" + Padding(20), kMail},
      {"mail-reversed.eml", "Content-Transfer-Encoding: base64\r\n" + Padding(5000) + "type: Audio/X-Wav\r\n", kMail},
      {"mail-wave-only.eml", "Content-Type: audio/x-wav;\r\n" + Padding(20), kClean},
      {"mail-late.eml", "Content-Type: audio/x-wav;\r\n" + Padding(20) + "base64" + Padding(5), kClean},
      {"page.htm", redirect + Padding(20), kPage},
      {"page.html", redirect + Padding(20), kClean},
      {"shell.asp", "<%' " + kHaiyang + " " + kTrojan + " %>" + Padding(20), kAsp},
      {"shell-upper.asp", upperFs + "\r\n" + outFile + Padding(20), kAsp},
      {"shell-after-zero.asp", std::string("<%\0", 3) + upperFs + "\r\n" + outFile + Padding(20), kClean},
      {"run.js", "var s = new ActiveXObject('WScript.Shell'); s.RegWrite(" + kRunKey + ", 'x');" + Padding(70),
       kScript},
      {"run-single.js",
       R"x(s.RegWrite("hkcu\software\microsoft\windows\currentversion\run", 'x');)x" + Padding(70), kClean},
      {"share.js",
       R"x(s.RegWrite("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan\\RWC$\\Flags", 302);)x" +
           Padding(70),
       kSharedDiskScript},
      {"empty.eml", "", kClean},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Scan(Write(c.file, c.bytes)), c.expected);
  }
}

TEST_F(ContentScanTest, OnlyTheFirst512KiBAreSearched) {
  const std::string head = "Content-Transfer-Encoding: base64\r\n";
  const std::string wave = "Content-Type: audio/x-wav;\r\n";
  EXPECT_EQ(Scan(Write("big.eml", head + Padding(520000 - head.size()) + wave + Padding(100))), kMail);
  EXPECT_EQ(Scan(Write("huge.eml", head + Padding(530000) + wave + Padding(100))), kClean);
}

TEST_F(ContentScanTest, CookieFiles) {
  const std::string cookie = "id\n123\nexample.com/\n1024\n";
  const FileCase cases[] = {
      {"Cookies\\user@doubleclick[1].txt", cookie, "DoubleClick Cookie"},
      {"Cookies\\user@ad.4-counter[1].txt", cookie, kTracking},
      {"Cookies\\user@example.com.4-counter[1].txt", cookie, kClean},
      {"Cookies\\user@imrworldwide[1].txt", cookie, kTracking},
      {"Cookies\\user@www.adriver[1].txt", "", kClean},  // an empty file skips the domain table
      {"Cookies\\user@zedo[1].txt", "", kTracking},      // but not the name patterns
      {"Cookies\\notes.txt", "shopping list\n", kClean},
      {"Cookies\\user@www.burstnet[1].txt", cookie, kTracking},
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
  const platform::UniqueFile writer(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_EQ(Scan(path), kTracking);
}

TEST_F(ContentScanTest, GameStealerDlls) {
  const struct {
    const char* fixture;
    const char* file;
    const std::string& expected;
  } cases[] = {
      {"fx_microsoft_app", "ms\\helper.dll", kClean},
      {"fx_app_chuanqi", "app\\helper.dll", kChuanqiStealer},
      {"fx_dll_keyword", "dll\\helper.dll", kClean},
      {"fx_dll_qiji", "dll\\game.dll", kQijiStealer},
      {"fx_plain_chuanqi", "plain\\helper.dll", kChuanqiStealer},
      {"fx_plain_both", "plain\\both.dll", kQijiStealer},
      {"fx_plain_keyword", "plain\\keyword.dll", kClean},
      {"fx_plain_game", "plain\\game.dll", kClean},
      {"fx_plain_chuanqi", "AsusTips\\helper.dll", kClean},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Scan(CopyFixture(c.fixture, c.file)), c.expected);
  }
  EXPECT_EQ(Scan(folder_->Path() + "\\missing\\absent.dll"), kClean);
}

}  // namespace
}  // namespace vexa::test
