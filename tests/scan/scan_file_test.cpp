// ScanFile through the real DLL, with libraries written at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library_writer.h"
#include "tests/scan/engine_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

using library::ByteRunSpec;
using library::LibraryWriter;
using platform::ComPtr;

ByteRunSpec RunSpec(std::uint32_t offset, const std::string& bytes, const std::string& name, std::uint8_t flag = 0) {
  return {flag, offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name};
}

std::vector<std::uint8_t> FileWith(std::size_t size, std::size_t offset, const std::string& piece) {
  std::vector<std::uint8_t> bytes = FilledBytes(size, 0x20);
  std::copy(piece.begin(), piece.end(), bytes.begin() + offset);
  return bytes;
}

void WriteLibrary(const TempFolder& folder, const std::string& name, const LibraryWriter& writer) {
  folder.Write(name, writer.Build().bytes);
}

struct Outcome {
  HRESULT hr = E_UNEXPECTED;
  long infected = -1;
  std::string trojanName;  // empty when no item came back
  std::string fileName;
};

Outcome Scan(IFileScan* scan, const std::string& path) {
  Outcome o;
  IReportItem* item = reinterpret_cast<IReportItem*>(0x1);  // must be overwritten
  o.hr = scan->ScanFile(path.c_str(), &o.infected, &item);
  EXPECT_NE(item, reinterpret_cast<IReportItem*>(0x1)) << path;
  if (item && item != reinterpret_cast<IReportItem*>(0x1)) {
    const ComPtr<IReportItem> owned = ComPtr<IReportItem>::Attach(item);
    o.trojanName = TextProperty(item, "TrojanName");
    o.fileName = TextProperty(item, "Filename");
  }
  return o;
}

// One private DLL copy and one engine object for the suite; every test
// starts from an empty library and loads its own.
class ScanFileTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dllFolder_ = new TempFolder;
    dll_ = new VexaDll(dllFolder_->Path());
    kernel_ = new ComPtr<IScanKernel>(dll_->NewKernel());
  }
  static void TearDownTestSuite() {
    delete kernel_;
    // The DLL copy stays loaded (see VexaDll); its folder stays too.
  }
  void SetUp() override {
    ASSERT_TRUE(*kernel_);
    scan_ = FileScanOf(*kernel_);
    ASSERT_TRUE(scan_);
    ASSERT_EQ((*kernel_)->UnloadLibraries(), S_OK);
    ASSERT_EQ((*kernel_)->SetSignatureProfile(1), S_OK);
  }
  void Load(const LibraryWriter& writer) {
    static int count = 0;
    const std::string path = files_.Path() + "\\lib" + std::to_string(++count) + ".lib";
    files_.Write("lib" + std::to_string(count) + ".lib", writer.Build().bytes);
    ASSERT_EQ((*kernel_)->LoadLibraryFile(path.c_str()), S_OK) << path;
  }
  Outcome ScanPath(const std::string& path) { return Scan(scan_.get(), path); }

  static TempFolder* dllFolder_;
  static VexaDll* dll_;
  static ComPtr<IScanKernel>* kernel_;
  TempFolder files_;
  ComPtr<IFileScan> scan_;
};
TempFolder* ScanFileTest::dllFolder_ = nullptr;
VexaDll* ScanFileTest::dll_ = nullptr;
ComPtr<IScanKernel>* ScanFileTest::kernel_ = nullptr;

TEST_F(ScanFileTest, MissingPathOrInfectedIsInvalidAndTouchesNothing) {
  long infected = 77;
  IReportItem* item = reinterpret_cast<IReportItem*>(0x1);
  EXPECT_EQ(scan_->ScanFile(nullptr, &infected, &item), E_INVALIDARG);
  EXPECT_EQ(infected, 77);
  EXPECT_EQ(item, reinterpret_cast<IReportItem*>(0x1));
  EXPECT_EQ(scan_->ScanFile("C:\\X.EXE", nullptr, &item), E_INVALIDARG);
  EXPECT_EQ(item, reinterpret_cast<IReportItem*>(0x1));
}

TEST_F(ScanFileTest, FindingBecomesAFileItemWithThePathAsPassed) {
  // "\xc4\xbe\xc2\xed" is GBK for 木马; names are reported byte for byte.
  Load(LibraryWriter().ByteRuns({RunSpec(0, "MZsig", "Trojan.\xc4\xbe\xc2\xed")}));
  const std::string path = files_.Write("Sub\\Mixed Case.Exe", FileWith(100, 0, "MZsig"));
  const Outcome o = ScanPath(path);
  EXPECT_EQ(o.hr, S_OK);
  EXPECT_EQ(o.infected, 1);
  EXPECT_EQ(o.trojanName, "Trojan.\xc4\xbe\xc2\xed");
  EXPECT_EQ(o.fileName, path);

  const Outcome clean = ScanPath(files_.Write("clean.exe", FileWith(100, 0, "MZsiG")));
  EXPECT_EQ(clean.hr, S_OK);
  EXPECT_EQ(clean.infected, 0);
  EXPECT_EQ(clean.trojanName, "");
}

TEST_F(ScanFileTest, NullItemStillReportsInfected) {
  Load(LibraryWriter().ByteRuns({RunSpec(0, "MZsig", "Trojan.A")}));
  const std::string path = files_.Write("a.exe", FileWith(100, 0, "MZsig"));
  long infected = 0;
  EXPECT_EQ(scan_->ScanFile(path.c_str(), &infected, nullptr), S_OK);
  EXPECT_EQ(infected, 1);
}

TEST_F(ScanFileTest, ExtensionRuleDecidesWhatIsSkipped) {
  Load(LibraryWriter().ByteRuns({RunSpec(0, "MZsig", "Trojan.A")}));
  struct Case {
    const char* relative;
    long infected;
  } const cases[] = {
      {"x.malicious", 0},
      {"y.MaLiCiOuS", 0},
      {"z.malicious.exe", 1},
      {"dir.malicious\\inner", 1},  // extension .MALICIOUS\INNER: a folder's dot counts
      {"noextension", 1},           // the whole path is the extension
      {"dir.d\\readme", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const Outcome o = ScanPath(files_.Write(c.relative, FileWith(64, 0, "MZsig")));
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.infected, c.infected);
  }
}

TEST_F(ScanFileTest, FilesThatCannotBeOpenedFailWithTheOpensError) {
  // An empty run at offset 0 fits every file that has a byte.
  Load(LibraryWriter().ByteRuns({RunSpec(0, "", "Any.File")}));
  const std::string path = files_.Write("locked.bin", FileWith(10, 0, ""));
  {
    platform::UniqueFile exclusive(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(exclusive);
    const Outcome locked = ScanPath(path);
    EXPECT_EQ(locked.hr, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(locked.infected, 0);
    EXPECT_EQ(locked.trojanName, "");
  }
  EXPECT_EQ(ScanPath(path).trojanName, "Any.File");
  // An empty file has nothing to examine: clean, not a failure.
  const Outcome empty = ScanPath(files_.Write("empty.bin", std::vector<std::uint8_t>()));
  EXPECT_EQ(empty.hr, S_OK);
  EXPECT_EQ(empty.infected, 0);
  const Outcome missing = ScanPath(files_.Path() + "\\missing.bin");
  EXPECT_EQ(missing.hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(missing.infected, 0);
  // A quarantined file is skipped before it is opened, missing or not.
  const Outcome quarantined = ScanPath(files_.Path() + "\\missing.malicious");
  EXPECT_EQ(quarantined.hr, S_OK);
  EXPECT_EQ(quarantined.infected, 0);
}

TEST_F(ScanFileTest, FileIsReadOnlyOpenWithOthersWriting) {
  Load(LibraryWriter().ByteRuns({RunSpec(0, "MZsig", "Trojan.A")}));
  const std::string path = files_.Write("busy.exe", FileWith(100, 0, "MZsig"));
  platform::UniqueFile writer(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_EQ(ScanPath(path).infected, 1);
}

TEST_F(ScanFileTest, OnlyTheFirst512KiBAreMapped) {
  Load(LibraryWriter().ByteRuns({RunSpec(524284, "edge", "At.Edge"), RunSpec(540000, "past", "Past.Cap")}));
  EXPECT_EQ(ScanPath(files_.Write("edge.bin", FileWith(600 * 1024, 524284, "edge"))).trojanName, "At.Edge");
  // In the file, but past the mapped length: the walk stops before it.
  EXPECT_EQ(ScanPath(files_.Write("past.bin", FileWith(600 * 1024, 540000, "past"))).infected, 0);
}

TEST_F(ScanFileTest, ProfileIsChosenPerEngineObject) {
  Load(LibraryWriter().ByteRuns({RunSpec(0, "FLAG", "Flagged.Entry", 1), RunSpec(0, "FULL", "Full.Only", 0)}));
  const std::string flagged = files_.Write("f.exe", FileWith(100, 0, "FLAG"));
  const std::string fullOnly = files_.Write("g.exe", FileWith(100, 0, "FULL"));
  EXPECT_EQ(ScanPath(flagged).trojanName, "Flagged.Entry");
  EXPECT_EQ(ScanPath(fullOnly).trojanName, "Full.Only");

  ASSERT_EQ((*kernel_)->SetSignatureProfile(2), S_OK);
  EXPECT_EQ(ScanPath(flagged).trojanName, "Flagged.Entry");
  EXPECT_EQ(ScanPath(fullOnly).infected, 0);
  // Another engine object keeps the full profile.
  const ComPtr<IScanKernel> other = dll_->NewKernel();
  EXPECT_EQ(Scan(FileScanOf(other).get(), fullOnly).trojanName, "Full.Only");

  ASSERT_EQ((*kernel_)->SetSignatureProfile(1), S_OK);
  EXPECT_EQ(ScanPath(fullOnly).trojanName, "Full.Only");
}

TEST_F(ScanFileTest, FirstDetectorToAnswerNamesTheFile) {
  Load(LibraryWriter().ByteRuns({RunSpec(0, "<!--sig", "Matcher.Name")}));
  const std::string page = "<!--sig-->\n<script>setTimeout(\"document.location.href='x.eml'\", 10)</script>\n";
  const std::string plain = "<!--sig-->\n<p>nothing to see</p>\n";
  // "\xb7\xa2\xcf\xd6\xcd\xf8\xd2\xb3\xd0\xcd\xc4\xbe\xc2\xed" is GBK for 发现网页型木马.
  const std::string pageTrojan = "\xb7\xa2\xcf\xd6\xcd\xf8\xd2\xb3\xd0\xcd\xc4\xbe\xc2\xed";
  struct Case {
    const char* relative;
    const std::string& content;
    std::string name;
  } const cases[] = {
      {"page.htm", page, pageTrojan},        // the script detector runs first
      {"page.html", page, "Matcher.Name"},   // a script type no check applies to
      {"plain.htm", plain, "Matcher.Name"},  // script detector finds nothing: the matcher runs
      {"found.dll", plain, "Matcher.Name"},  // DLL inspection never runs after a finding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(ScanPath(files_.Write(c.relative, c.content)).trojanName, c.name);
  }
}

TEST_F(ScanFileTest, NothingIsFoundWithNoLibraryLoaded) {
  Load(LibraryWriter().ByteRuns({RunSpec(0, "MZsig", "Trojan.A")}));
  const std::string path = files_.Write("a.exe", FileWith(100, 0, "MZsig"));
  ASSERT_EQ(ScanPath(path).infected, 1);
  ASSERT_EQ((*kernel_)->UnloadLibraries(), S_OK);
  const Outcome o = ScanPath(path);
  EXPECT_EQ(o.hr, S_OK);
  EXPECT_EQ(o.infected, 0);
}

// The default library of a DLL copy whose loader's ReadFile is slowed down,
// so a scan arrives while the load is still running. The scan's own read of
// its file, on the test's thread, is not slowed.
DWORD g_readDelayMs = 0;
DWORD g_scanningThread = 0;
BOOL WINAPI SlowReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (GetCurrentThreadId() != g_scanningThread) Sleep(g_readDelayMs);
  return ReadFile(file, buffer, size, read, overlapped);
}

struct DefaultLoadCase {
  DWORD readDelayMs;
  long infectedRightAway;
};

class DefaultLibraryWaitTest : public testing::TestWithParam<DefaultLoadCase> {};

TEST_P(DefaultLibraryWaitTest, ScanWaitsUpToTwoSecondsForTheLoad) {
  TempFolder folder;
  WriteLibrary(folder, "trojan.lib", LibraryWriter().ByteRuns({RunSpec(0, "MZsig", "Default.Lib")}));
  const std::string path = folder.Write("target.exe", FileWith(100, 0, "MZsig"));
  const VexaDll dll(folder.Path());
  g_readDelayMs = GetParam().readDelayMs;
  g_scanningThread = GetCurrentThreadId();
  const IatPatch slow(dll.module(), "kernel32.dll", "ReadFile", reinterpret_cast<const void*>(&SlowReadFile));
  ASSERT_TRUE(slow.Active());

  const ComPtr<IScanKernel> kernel = dll.NewKernel();  // starts the background load
  const ComPtr<IFileScan> scan = FileScanOf(kernel);
  ASSERT_TRUE(scan);
  EXPECT_EQ(Scan(scan.get(), path).infected, GetParam().infectedRightAway);
  // Once the load is through, the signature is there either way.
  Sleep(GetParam().readDelayMs);
  EXPECT_EQ(Scan(scan.get(), path).trojanName, "Default.Lib");
}

INSTANTIATE_TEST_SUITE_P(ReadDelays, DefaultLibraryWaitTest,
                         testing::Values(DefaultLoadCase{0, 1}, DefaultLoadCase{700, 1}, DefaultLoadCase{2700, 0}),
                         [](const testing::TestParamInfo<DefaultLoadCase>& info) {
                           return "ReadDelay" + std::to_string(info.param.readDelayMs) + "ms";
                         });

}  // namespace
}  // namespace vexa::test
