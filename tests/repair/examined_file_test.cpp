// The file repair acts on the file the scan examined and on nothing else:
// never through a link, never on a file swapped in after the scan or while
// the repair holds it, on the entry as the file system spells it, and it
// reports what the disk shows, not what the platform said. Links, letter
// case and immutable files are made on the Linux side of Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/repair/repair_fixture.h"
#include "platform/unique_handle.h"
#include "tests/repair/held_file.h"
#include "tests/support/iat_patch.h"
#include "tests/support/unix_side.h"

namespace vexa::test {
namespace {

using platform::ComPtr;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names a listing of the folder shows, exactly as spelled.
std::vector<std::wstring> Listing(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const std::wstring pattern(folder.begin(), folder.end());
  const platform::UniqueFind find(FindFirstFileW((pattern + L"\\*").c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

// The identity the path leads to now (links followed), as text.
std::string Reached(const std::string& path) {
  const platform::UniqueFile file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return "";
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexLow);
}

// `link` becomes a Linux symbolic (or hard) link to `target`, replacing
// what was there.
bool LinkOnLinux(const std::string& link, const std::string& target, bool hard = false) {
  const std::string want = Reached(target);
  return !want.empty() && RunUnix("/bin/ln", {hard ? "-f" : "-sfn", UnixPath(target), UnixPath(link)},
                                  [&] { return Reached(link) == want; });
}

bool WritesFail(const std::string& path) {
  const platform::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 7, nullptr, OPEN_EXISTING, 0, nullptr));
  return !file;
}

// A new name each time: a probe made just before the folder became
// immutable stays there.
bool CreatesFail(const std::string& folder) {
  static int probes = 0;
  const std::string probe = folder + "\\probe" + std::to_string(++probes) + ".tmp";
  const platform::UniqueFile file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!file) return true;
  DeleteFileA(probe.c_str());
  return false;
}

// chattr +i on the Linux side for as long as the object lives: an immutable
// file cannot be written, renamed or deleted, a folder gains or loses no
// entry. Held() is false where the file system or the user cannot.
class ImmutableOnLinux {
 public:
  ImmutableOnLinux(const std::string& path, bool folder) : path_(path), folder_(folder) {
    held_ = RunUnix("/usr/bin/chattr", {"+i", UnixPath(path_)}, [&] { return Fails(); });
  }
  ~ImmutableOnLinux() {
    if (held_) RunUnix("/usr/bin/chattr", {"-i", UnixPath(path_)}, [&] { return !Fails(); });
  }
  bool Held() const { return held_; }

 private:
  bool Fails() const { return folder_ ? CreatesFail(path_) : WritesFail(path_); }
  std::string path_;
  bool folder_;
  bool held_ = false;
};

class ExaminedFileTest : public testing::Test {
 protected:
  ComPtr<IReportItem> WithAction(ComPtr<IReportItem> item, long action) {
    if (item) {
      EXPECT_EQ(SetAction(item.get(), action), S_OK);
    }
    return item;
  }
  std::string Eicar(const TempFolder& folder, const std::string& name) {
    return folder.Write(name, std::string(kEicar));
  }

  RepairEngine& engine_ = RepairEngine::Get();
  TempFolder folder_;    // what is scanned and repaired
  TempFolder victims_;  // elsewhere: nothing here may change
};

TEST_F(ExaminedFileTest, FileReachedThroughALinkIsNeverChanged) {
  for (const bool hard : {false, true}) {
    for (long action : {VEXA_ACTION_DELETE, VEXA_ACTION_RENAME}) {
      SCOPED_TRACE(std::string(hard ? "hard " : "symbolic ") + std::to_string(action));
      const std::string suffix = std::to_string(hard) + std::to_string(action) + ".com";
      const std::string target = Eicar(victims_, "target" + suffix);
      const std::string link = folder_.Path() + "\\link" + suffix;
      ASSERT_TRUE(LinkOnLinux(link, target, hard));
      ComPtr<IReportItem> item = WithAction(engine_.Scanned(link), action);
      ASSERT_TRUE(item);
      DWORD reason = 0;
      EXPECT_EQ(Repair(item.get(), &reason), E_FAIL);
      EXPECT_EQ(reason, static_cast<DWORD>(VEXA_REASON_LINK));
      EXPECT_EQ(Bytes(target), kEicar) << "the file the link leads to stays where it is";
      EXPECT_EQ(Reached(link), Reached(target)) << "the link stays";
      EXPECT_FALSE(FileExists(link + ".malicious"));
    }
  }
}

TEST_F(ExaminedFileTest, FileSwappedAfterTheScanIsNotTouched) {
  struct Case {
    const char* what;
    bool link;  // a link to the victim, else another file under the name
    long action;
  };
  const Case cases[] = {
      {"link, delete", true, VEXA_ACTION_DELETE},
      {"link, rename", true, VEXA_ACTION_RENAME},
      {"other file, delete", false, VEXA_ACTION_DELETE},
      {"other file, rename", false, VEXA_ACTION_RENAME},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder_.Path() + "\\swapped" + std::to_string(++n) + ".com";
    ComPtr<IReportItem> item = WithAction(engine_.FoundFile(path), c.action);
    ASSERT_TRUE(item);
    const std::string victim = victims_.Write("victim" + std::to_string(n) + ".txt", std::string("precious"));
    if (c.link) {
      ASSERT_TRUE(LinkOnLinux(path, victim));
    } else {
      // Kept elsewhere, so that the new file cannot reuse its index.
      ASSERT_TRUE(MoveFileA(path.c_str(), (victims_.Path() + "\\scanned" + std::to_string(n)).c_str()));
      ASSERT_TRUE(WriteBytes(path, {'n', 'e', 'w'}));
    }
    DWORD reason = 0;
    EXPECT_EQ(Repair(item.get(), &reason), E_FAIL);
    EXPECT_TRUE(reason == VEXA_REASON_LINK || reason == VEXA_REASON_NOT_EXAMINED) << reason;
    EXPECT_EQ(Bytes(victim), "precious");
    EXPECT_EQ(Bytes(path), c.link ? "precious" : "new");
    EXPECT_FALSE(FileExists(path + ".malicious"));
  }
}

// The swap done from inside the repair, once it holds the file: the call
// numbers pick a moment during its checks and one just before it renames.
int g_swapAtCall = 0;
int g_calls = 0;
std::string g_swapPath, g_swapVictim;
const IatPatch* g_identityPatch = nullptr;

BOOL WINAPI SwappingFileInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  const BOOL ok = g_identityPatch->Original<decltype(&GetFileInformationByHandle)>()(file, info);
  if (++g_calls == g_swapAtCall) LinkOnLinux(g_swapPath, g_swapVictim);
  return ok;
}

TEST_F(ExaminedFileTest, LinkSwappedInWhileTheRepairHoldsTheFileLeavesTheVictimAlone) {
  int n = 0;
  for (int swapAt : {1, 3}) {
    for (long action : {VEXA_ACTION_DELETE, VEXA_ACTION_RENAME}) {
      SCOPED_TRACE(std::to_string(swapAt) + " " + std::to_string(action));
      g_swapPath = folder_.Path() + "\\held" + std::to_string(++n) + ".com";
      g_swapVictim = victims_.Write("victim" + std::to_string(n) + ".txt", std::string("precious"));
      ComPtr<IReportItem> item = WithAction(engine_.FoundFile(g_swapPath), action);
      ASSERT_TRUE(item);
      g_calls = 0;
      g_swapAtCall = swapAt;
      HRESULT hr;
      {
        const IatPatch patch(engine_.Module(), "KERNEL32.dll", "GetFileInformationByHandle",
                             reinterpret_cast<const void*>(&SwappingFileInformation));
        ASSERT_TRUE(patch.Active());
        g_identityPatch = &patch;
        hr = Repair(item.get());
        g_identityPatch = nullptr;
      }
      EXPECT_GE(g_calls, swapAt) << "the swap happened";
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(Bytes(g_swapVictim), "precious") << "the victim stays where it was";
      EXPECT_FALSE(FileExists(g_swapPath + ".malicious"));
    }
  }
}

// A link among the folders is no link of the file itself; the schedule
// names the file by its folder's own path, which a re-pointed link cannot
// redirect before the restart.
TEST_F(ExaminedFileTest, FileInUseBeyondAFolderLinkIsScheduledByItsOwnFolder) {
  if (!IsNtFamily()) GTEST_SKIP() << "the NT family's schedule";
  const PendingRenamesGuard pending;
  const std::string real = Eicar(victims_, "busy.com");
  const std::string linked = folder_.Path() + "\\linked";
  ASSERT_TRUE(LinkOnLinux(linked, victims_.Path()));
  ComPtr<IReportItem> item = WithAction(engine_.Scanned(linked + "\\busy.com"), VEXA_ACTION_RENAME);
  ASSERT_TRUE(item);
  HeldFile held(real);
  ASSERT_TRUE(held.Held());
  EXPECT_EQ(Repair(item.get()), S_FALSE);
  const std::vector<std::string> scheduled = PendingRenames();
  ASSERT_GE(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[scheduled.size() - 2], "\\??\\" + real);
  EXPECT_EQ(scheduled.back(), "\\??\\" + real + ".malicious");
}

// A reserved name (a device's) is reached only by a verbatim path; the
// schedule keeps it one, or the restart would be told to rename the device.
TEST_F(ExaminedFileTest, FileInUseUnderAReservedNameIsScheduledByItsOwnName) {
  if (!IsNtFamily()) GTEST_SKIP() << "the NT family's schedule";
  const PendingRenamesGuard pending;
  const std::string path = "\\\\?\\" + folder_.Path() + "\\aux.com";
  {
    const platform::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), kEicar, static_cast<DWORD>(strlen(kEicar)), &written, nullptr));
  }
  ComPtr<IReportItem> item = WithAction(engine_.Scanned(path), VEXA_ACTION_RENAME);
  ASSERT_TRUE(item);
  HeldFile held(path);
  ASSERT_TRUE(held.Held());
  EXPECT_EQ(Repair(item.get()), S_FALSE);
  const std::vector<std::string> scheduled = PendingRenames();
  ASSERT_GE(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[scheduled.size() - 2], "\\??\\" + folder_.Path() + "\\aux.com");
  EXPECT_EQ(scheduled.back(), "\\??\\" + folder_.Path() + "\\aux.com.malicious");
  held.Release();
  DeleteFileA(path.c_str());
}

TEST_F(ExaminedFileTest, RepairActsOnTheNameAsTheFileSystemSpellsIt) {
  // The engine's items carry upper-cased paths.
  Eicar(folder_, "Mixed.Exe");
  ComPtr<IReportItem> item = WithAction(engine_.Scanned(folder_.Path() + "\\MIXED.EXE"), VEXA_ACTION_RENAME);
  ASSERT_TRUE(item);
  EXPECT_EQ(Repair(item.get()), S_OK);
  EXPECT_EQ(Listing(folder_.Path()), std::vector<std::wstring>{L"Mixed.Exe.malicious"});

  // A name outside the code page reaches the engine as its short form.
  const std::wstring wideFolder(folder_.Path().begin(), folder_.Path().end());
  const std::wstring foreign = L"F\u0151tan\u00fas\u00edtv\u00e1ny.com";
  {
    const platform::UniqueFile file(CreateFileW((wideFolder + L"\\" + foreign).c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), kEicar, static_cast<DWORD>(strlen(kEicar)), &written, nullptr));
  }
  char shortPath[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameW((wideFolder + L"\\" + foreign).c_str(), nullptr, 0), 0u);
  std::vector<wchar_t> wideShort(MAX_PATH);
  GetShortPathNameW((wideFolder + L"\\" + foreign).c_str(), wideShort.data(), MAX_PATH);
  WideCharToMultiByte(CP_ACP, 0, wideShort.data(), -1, shortPath, MAX_PATH, nullptr, nullptr);
  item = WithAction(engine_.Scanned(shortPath), VEXA_ACTION_RENAME);
  ASSERT_TRUE(item);
  EXPECT_EQ(Repair(item.get()), S_OK);
  EXPECT_EQ(Listing(folder_.Path()), (std::vector<std::wstring>{foreign + L".malicious", L"Mixed.Exe.malicious"}));
}

TEST_F(ExaminedFileTest, NamesThatDifferOnlyInCaseAreRefused) {
  const std::string upper = Eicar(folder_, "Tool.exe");
  // Win32 opens the existing name for any case: the second one is made on Linux.
  ASSERT_TRUE(RunUnix("/bin/cp", {UnixPath(upper), UnixPath(folder_.Path()) + "/tool.exe"},
                      [&] { return Listing(folder_.Path()).size() == 2; }));
  for (long action : {VEXA_ACTION_DELETE, VEXA_ACTION_RENAME}) {
    SCOPED_TRACE(action);
    ComPtr<IReportItem> item = WithAction(engine_.Scanned(folder_.Path() + "\\TOOL.EXE"), action);
    ASSERT_TRUE(item);
    DWORD reason = 0;
    EXPECT_EQ(Repair(item.get(), &reason), E_FAIL);
    EXPECT_EQ(reason, static_cast<DWORD>(VEXA_REASON_AMBIGUOUS));
    EXPECT_EQ(Listing(folder_.Path()), (std::vector<std::wstring>{L"Tool.exe", L"tool.exe"}));
  }
}

TEST_F(ExaminedFileTest, FileThatCannotBeChangedIsReportedAsNotDone) {
  // The tests may run as root, whom permissions do not stop: immutable
  // attributes do.
  const std::string stuck = Eicar(folder_, "immutable.com");
  const std::string inLocked = Eicar(folder_, "locked\\inside.com");
  const ImmutableOnLinux stuckFile(stuck, false);
  if (!stuckFile.Held()) GTEST_SKIP() << "chattr +i is not possible here";
  const ImmutableOnLinux lockedFolder(folder_.Path() + "\\locked", true);
  ASSERT_TRUE(lockedFolder.Held());
  for (const std::string& path : {stuck, inLocked}) {
    for (long action : {VEXA_ACTION_DELETE, VEXA_ACTION_RENAME}) {
      SCOPED_TRACE(path + " " + std::to_string(action));
      ComPtr<IReportItem> item = WithAction(engine_.Scanned(path), action);
      ASSERT_TRUE(item);
      DWORD reason = 0;
      EXPECT_EQ(Repair(item.get(), &reason), E_FAIL);
      EXPECT_TRUE(HasInteger(item.get(), "ActionResult", VEXA_RESULT_FAILED));
      EXPECT_NE(reason, static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(Bytes(path), kEicar) << "still there under its own name";
      EXPECT_FALSE(FileExists(path + ".malicious"));
    }
  }
}

}  // namespace
}  // namespace vexa::test
