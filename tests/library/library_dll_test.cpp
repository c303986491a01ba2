// The library through the real vexa.dll's IScanKernel: loading, listing,
// unloading, the library information, failures injected into the DLL's
// file reads, and the background load of trojan.lib beside the module.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "library/library_writer.h"
#include "platform/com_ptr.h"
#include "tests/support/iat_patch.h"
#include "tests/support/item_property.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"
#include "vexa.h"

namespace vexa::library {
namespace {

using platform::ComPtr;

// The numbers start at -1 so that a value that could not be read is not taken for a Total of 0.
struct Info {
  long version = -1, total = -1;
  std::string description, releaseDate;
};

// A failed call or a missing item gives back the defaults, so the caller's comparison fails
// instead of a null item being used.
Info GetInfo(IScanKernel* kernel) {
  ComPtr<IReportItem> item;
  Info info;
  if (FAILED(kernel->GetLibraryInfo(item.put())) || !item) return info;
  info.version = test::IntegerProperty(item.get(), "Version").value_or(-1);
  info.total = test::IntegerProperty(item.get(), "Total").value_or(-1);
  info.description = test::TextProperty(item.get(), "Description");
  info.releaseDate = test::TextProperty(item.get(), "ReleaseDate");
  return info;
}

// Entry i is the bytes MZ at offset i, so three entries sit at offsets 0, 1 and 2 and no two share
// a key. Total rises by `entries`, and the entry at offset 0 is the one that meets a file
// beginning with MZ.
std::vector<std::uint8_t> SmallLibrary(const char* description, int entries) {
  LibraryWriter w;
  std::vector<ByteRunSpec> runs;
  for (int i = 0; i < entries; ++i) runs.push_back({1, static_cast<std::uint32_t>(i), {'M', 'Z'}, "Trojan.Run"});
  w.Header(7, description, "2004-06-01").ByteRuns(runs);
  return w.Build().bytes;
}

// The tests share one DLL copy, and its Total survives an unload, so the number depends on which
// tests ran before. Checks of Total therefore compare with a value read earlier in the same test.
class LibraryDll : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    dll_ = new test::VexaDll(folder_->Path());
  }
  void SetUp() override {
    ASSERT_NE(dll_->module(), nullptr);
    kernel_ = dll_->NewKernel();
    ASSERT_TRUE(kernel_);
    // Drops the paths and entries an earlier test left in the shared DLL.
    kernel_->UnloadLibraries();
  }
  std::string Path(const std::string& name) const { return folder_->Path() + "\\" + name; }

  // Both stay for the whole program, as the DLL copy stays loaded.
  static test::TempFolder* folder_;
  static test::VexaDll* dll_;
  ComPtr<IScanKernel> kernel_;
};
test::TempFolder* LibraryDll::folder_ = nullptr;
test::VexaDll* LibraryDll::dll_ = nullptr;

TEST_F(LibraryDll, SamePathTwiceFailsWithoutCountingAgain) {
  const std::string path = Path("twice.lib");
  EXPECT_TRUE(test::WriteBytes(path, SmallLibrary("twice", 3)));
  const long before = GetInfo(kernel_.get()).total;
  EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), S_OK);
  EXPECT_EQ(GetInfo(kernel_.get()).total, before + 3);
  EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), E_FAIL);
  EXPECT_EQ(GetInfo(kernel_.get()).total, before + 3);

  // The same file written another way counts as new.
  std::string other = path;
  // Windows opens the same file whatever the case of its name, but the list goes by spelling, so
  // this loads again. rfind picks the last "twice", the one in the file name, and leaves the
  // folder part alone.
  other.replace(other.rfind("twice"), 5, "TWICE");
  EXPECT_EQ(kernel_->LoadLibraryFile(other.c_str()), S_OK);
  EXPECT_EQ(GetInfo(kernel_.get()).total, before + 6);
  EXPECT_EQ(kernel_->LoadLibraryFile(nullptr), E_INVALIDARG);
}

TEST_F(LibraryDll, UnloadKeepsTheInformationAndFreesThePath) {
  const std::string path = Path("info.lib");
  EXPECT_TRUE(test::WriteBytes(path, SmallLibrary("\xB2\xE2\xCA\xD4", 2)));  // "测试"
  ASSERT_EQ(kernel_->LoadLibraryFile(path.c_str()), S_OK);
  // If Total is N here, the unload leaves it at N and the second load makes it N + 2, as this
  // library has two entries.
  const Info loaded = GetInfo(kernel_.get());
  EXPECT_EQ(kernel_->UnloadLibraries(), S_OK);
  const Info after = GetInfo(kernel_.get());
  EXPECT_EQ(after.total, loaded.total);
  EXPECT_EQ(after.version, 7);
  EXPECT_EQ(after.description, "\xB2\xE2\xCA\xD4");
  EXPECT_EQ(after.releaseDate, "2004-06-01");
  EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), S_OK) << "the list is empty again";
  EXPECT_EQ(GetInfo(kernel_.get()).total, loaded.total + 2) << "a later load adds to the old Total";
}

TEST_F(LibraryDll, ScansFindNothingAfterAnUnload) {
  const std::string lib = Path("scan.lib"), sample = Path("sample.bin");
  EXPECT_TRUE(test::WriteBytes(lib, SmallLibrary("scan", 1)));
  EXPECT_TRUE(test::WriteBytes(sample, {'M', 'Z', 0x90, 0x00, 0x03}));
  ComPtr<IFileScan> scan;
  ASSERT_EQ(kernel_->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put())), S_OK);
  // `found` starts at -1, so a scan that fails without writing a count differs from both expected
  // results, 1 and 0.
  const auto infected = [&] {
    long found = -1;
    ComPtr<IReportItem> item;
    scan->ScanFile(sample.c_str(), &found, item.put());
    return found;
  };
  ASSERT_EQ(kernel_->LoadLibraryFile(lib.c_str()), S_OK);
  EXPECT_EQ(infected(), 1);
  kernel_->UnloadLibraries();
  EXPECT_EQ(infected(), 0);
}

TEST_F(LibraryDll, MissingFileFailsAndIsNotListed) {
  const std::string path = Path("missing.lib");
  // The result is ignored: all that matters is that no file is there for the first load.
  DeleteFileA(path.c_str());
  const long before = GetInfo(kernel_.get()).total;
  EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), E_FAIL);
  EXPECT_TRUE(test::WriteBytes(path, SmallLibrary("late", 1)));
  EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), S_OK) << "nothing was listed by the failed open";
  EXPECT_EQ(GetInfo(kernel_.get()).total, before + 1);
}

// ShortReadFile calls through this without a null test, so it must be set before a load runs under
// the patch.
BOOL(WINAPI* g_realReadFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
// Passes on the real call's success but asks for one byte fewer, so the caller can notice only by
// comparing the count. A size of 0 stays 0, because 0 - 1 would wrap to the largest DWORD.
BOOL WINAPI ShortReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  return g_realReadFile(file, buffer, size > 0 ? size - 1 : 0, read, overlapped);
}
BOOL WINAPI FailingReadFile(HANDLE, LPVOID, DWORD, LPDWORD read, LPOVERLAPPED) {
  if (read) *read = 0;
  SetLastError(ERROR_READ_FAULT);
  return FALSE;
}

// Unlike a file that cannot be opened, one whose read goes wrong keeps its place in the list, so
// trying the path again fails too.
TEST_F(LibraryDll, FailedOrShortReadLeavesThePathListedAndAddsNothing) {
  struct Case {
    const char* what;
    const void* replacement;
  };
  const Case cases[] = {{"short read", reinterpret_cast<const void*>(&ShortReadFile)},
                        {"read error", reinterpret_cast<const void*>(&FailingReadFile)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own path: the first one stays listed, and reusing it would make the
    // second case fail before it reached the replaced read.
    const std::string path = Path(std::string("read-") + (c.replacement == cases[0].replacement ? "short" : "fail") + ".lib");
    EXPECT_TRUE(test::WriteBytes(path, SmallLibrary("read", 4)));
    const long before = GetInfo(kernel_.get()).total;
    {
      // The inner scope ends the patch's life before the second load, whose E_FAIL is meant to
      // come from the listed path and not from another bad read.
      test::IatPatch patch(dll_->module(), "KERNEL32.dll", "ReadFile", c.replacement);
      ASSERT_TRUE(patch.Active());
      g_realReadFile = patch.Original<decltype(g_realReadFile)>();
      EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), E_FAIL);
    }
    EXPECT_EQ(GetInfo(kernel_.get()).total, before);
    EXPECT_EQ(kernel_->LoadLibraryFile(path.c_str()), E_FAIL) << "the path stays listed";
    EXPECT_EQ(GetInfo(kernel_.get()).total, before);
  }
}

// Polls the information until Total reaches `want` (the load runs on its own thread).
long WaitForTotal(IScanKernel* kernel, long want) {
  // Waits at most 200 times 50 ms, about ten seconds, and returns the last Total seen, so a
  // timeout shows the number reached in the caller's EXPECT_EQ.
  long total = GetInfo(kernel).total;
  for (int i = 0; i < 200 && total != want; ++i) {
    Sleep(50);
    total = GetInfo(kernel).total;
  }
  return total;
}

TEST(DefaultLibrary, LoadsTrojanLibBesideTheModuleInTheBackground) {
  // Order matters: trojan.lib must be in the folder before the first kernel is made, and since
  // locals are destroyed in reverse, the kernels are released before the DLL helper and the folder
  // goes last.
  const test::TempFolder folder;
  const std::string path = folder.Write("trojan.lib", SmallLibrary("default", 5));
  const test::VexaDll dll(folder.Path());
  ASSERT_NE(dll.module(), nullptr);
  ComPtr<IScanKernel> kernel = dll.NewKernel();  // starts the load
  ASSERT_TRUE(kernel);
  EXPECT_EQ(WaitForTotal(kernel.get(), 5), 5);
  EXPECT_EQ(GetInfo(kernel.get()).description, "default");
  EXPECT_EQ(kernel->LoadLibraryFile(path.c_str()), E_FAIL) << "the background load listed this very path";

  // A second engine object starts nothing while the library is loaded;
  // after an unload the next one loads trojan.lib again.
  ComPtr<IScanKernel> second = dll.NewKernel();
  // There is no event to wait for when nothing should happen, so a fixed pause gives an unwanted
  // second load time to show up in Total.
  Sleep(200);
  EXPECT_EQ(GetInfo(kernel.get()).total, 5);
  // Total stays at 5 through the unload, so loading the five entries again brings it to 10.
  kernel->UnloadLibraries();
  ComPtr<IScanKernel> third = dll.NewKernel();
  EXPECT_EQ(WaitForTotal(kernel.get(), 10), 10);
}

TEST(DefaultLibrary, ModuleNameWhoseDoubleByteCharacterEndsInABackslashByte) {
  // "v昞.dll": the GBK trail byte of the character is 0x5C, which is
  // no folder separator; trojan.lib is looked for in the module's folder.
  const test::TempFolder folder;
  folder.Write("trojan.lib", SmallLibrary("mbcs", 3));
  // Cutting the module path at its last 0x5C byte would split the file name itself and give a
  // folder that does not exist; a Total of 3 shows that the real folder was used.
  const test::VexaDll dll(folder.Path(), "v\x95\x5C.dll");
  ASSERT_NE(dll.module(), nullptr) << "GBK file names need the zh_CN.UTF-8 locale";
  ComPtr<IScanKernel> kernel = dll.NewKernel();
  ASSERT_TRUE(kernel);
  EXPECT_EQ(WaitForTotal(kernel.get(), 3), 3);
}

}  // namespace
}  // namespace vexa::library
