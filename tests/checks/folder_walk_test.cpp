// The directory walks of the cookie mode (recursive) and the file-system
// mode (system and Windows folders, top level), seen through the events.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "tests/checks/check_fixture.h"

namespace vexa::test {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
  for (std::string& s : v) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  std::sort(v.begin(), v.end());
  return v;
}

// Depth first: the events of every folder of the tree form one unbroken run.
testing::AssertionResult EachFolderIsOneRun(const std::vector<Event>& events, const std::string& root) {
  std::vector<std::string> paths;
  for (const Event& e : events) {
    if (IsUnder(e.text, root)) paths.push_back(e.text);
  }
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    for (std::string f = FolderOf(path); IsUnder(f, root); f = FolderOf(f)) folders.insert(f);
  }
  for (const std::string& folder : folders) {
    std::size_t first = paths.size(), last = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (IsUnder(paths[i], folder)) first = std::min(first, i), last = i;
    }
    for (std::size_t i = first; i <= last; ++i) {
      if (!IsUnder(paths[i], folder)) {
        return testing::AssertionFailure() << paths[i] << " interrupts the walk of " << folder;
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST_F(CheckTest, CookieModeWalksEveryFileOfTheTreeButTheQuarantine) {
  TempFolder tree(CookiesFolder(), "vexa-walk");
  const std::vector<std::string> scanned = {
      tree.File("plain.txt"),
      tree.File("hidden.bin", FILE_ATTRIBUTE_HIDDEN),
      tree.File("system.bin", FILE_ATTRIBUTE_SYSTEM),
      tree.File("all.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
      tree.File("sub\\one.txt"),
      tree.File("sub\\deeper\\two.txt"),
      tree.File("sub\\deeper\\three.txt"),
      tree.File("hiddendir\\inside.txt"),
      tree.File("kestotrquaish.txt"),  // only folders are quarantine
      tree.File("Cookies\\user@doubleclick[1].txt"),
  };
  tree.Folder("hiddendir", FILE_ATTRIBUTE_HIDDEN);
  tree.Folder("empty");
  // Never entered: the marker anywhere in the path, in any case, also as
  // the start of a longer name.
  tree.File("sub\\KestoTrQua\\held.txt");
  tree.File("sub\\KestoTrQua\\deep\\held.txt");
  tree.File("KESTOTRQUA2\\held.txt");
  tree.File("kestotrquabackup\\Cookies\\user@doubleclick[2].txt");

  RunToEnd(VEXA_CHECK_COOKIES);

  const std::vector<Event> events = sink_.Events();
  EXPECT_EQ(Sorted(TextsUnder(events, EventKind::ScanFile, tree.Path())), Sorted(scanned));
  const std::string cookie = tree.Path() + "\\Cookies\\user@doubleclick[1].txt";
  EXPECT_EQ(TextsUnder(events, EventKind::ItemFound, tree.Path()), std::vector<std::string>{cookie});
  // The finding follows its own OnScanFile at once.
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == EventKind::ItemFound) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(events[i - 1].kind, EventKind::ScanFile);
      EXPECT_EQ(events[i - 1].text, events[i].text);
    }
  }
  EXPECT_TRUE(EachFolderIsOneRun(events, tree.Path()));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, EventKind::CheckComplete);
  EXPECT_EQ(sink_.Completes(), 1);
}

TEST_F(CheckTest, EntriesBeyondThePathLimitAreSkipped) {
  TempFolder tree(CookiesFolder(), "vexa-long");
  // A folder whose path leaves room for a short name but not a long one.
  const std::string folder = tree.Folder("f" + std::string(MAX_PATH - 30 - tree.Path().size(), 'x'));
  const std::string fits = tree.File(folder.substr(tree.Path().size() + 1) + "\\short.txt");
  const std::string tooLong = folder + "\\" + std::string(40, 'n') + ".txt";
  // Only the wide API with its long-path prefix makes such a file.
  std::wstring wide(tooLong.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, tooLong.data(), static_cast<int>(tooLong.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  const std::wstring longPath = L"\\\\?\\" + wide;
  platform::UniqueFile(CreateFileW(longPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_NE(GetFileAttributesW(longPath.c_str()), INVALID_FILE_ATTRIBUTES) << "cannot make the fixture";
  ASSERT_LT(fits.size(), static_cast<std::size_t>(MAX_PATH));
  ASSERT_GE(tooLong.size(), static_cast<std::size_t>(MAX_PATH));

  RunToEnd(VEXA_CHECK_COOKIES);

  EXPECT_EQ(TextsUnder(sink_.Events(), EventKind::ScanFile, tree.Path()), std::vector<std::string>{fits});
  DeleteFileW(longPath.c_str());
}

// Other tests of the prefix put programs into these folders and take them
// away meanwhile: every file there both before and after the walk was
// walked, and nothing that was there at neither time.
testing::AssertionResult WalkedTheFolder(const std::vector<std::string>& walked, const std::vector<std::string>& before,
                                         const std::vector<std::string>& after) {
  const std::vector<std::string> names = Sorted(walked), first = Sorted(before), last = Sorted(after);
  std::vector<std::string> lasting, present;
  std::set_intersection(first.begin(), first.end(), last.begin(), last.end(), std::back_inserter(lasting));
  std::set_union(first.begin(), first.end(), last.begin(), last.end(), std::back_inserter(present));
  if (!std::includes(names.begin(), names.end(), lasting.begin(), lasting.end())) {
    return testing::AssertionFailure() << "a file that stayed in the folder was not walked";
  }
  if (!std::includes(present.begin(), present.end(), names.begin(), names.end())) {
    return testing::AssertionFailure() << "a file that was never in the folder was walked";
  }
  return testing::AssertionSuccess();
}

TEST_F(CheckTest, FileSystemModeScansTopLevelOfSystemThenWindowsFolder) {
  const std::string system = SystemFolder();
  const std::string windows = WindowsFolder();
  const std::vector<std::string> systemFiles = FilesIn(system);
  const std::vector<std::string> windowsFiles = FilesIn(windows);
  ASSERT_FALSE(systemFiles.empty());
  ASSERT_FALSE(windowsFiles.empty());

  RunToEnd(VEXA_CHECK_FILE_SYSTEM);

  std::map<std::string, std::vector<std::string>> namesByFolder;
  std::size_t lastSystem = 0, firstWindows = SIZE_MAX;
  const std::vector<Event> events = sink_.Events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != EventKind::ScanFile || !IsUnder(events[i].text, windows)) continue;
    const std::string folder = FolderOf(events[i].text);
    namesByFolder[folder].push_back(events[i].text.substr(folder.size() + 1));
    if (lstrcmpiA(folder.c_str(), system.c_str()) == 0) lastSystem = i;
    if (lstrcmpiA(folder.c_str(), windows.c_str()) == 0) firstWindows = std::min(firstWindows, i);
  }
  ASSERT_EQ(namesByFolder.size(), 2u) << "only the two folders themselves are walked";
  for (const auto& [folder, names] : namesByFolder) {
    SCOPED_TRACE(folder);
    const bool isSystem = lstrcmpiA(folder.c_str(), system.c_str()) == 0;
    EXPECT_TRUE(WalkedTheFolder(names, isSystem ? systemFiles : windowsFiles, FilesIn(isSystem ? system : windows)));
  }
  EXPECT_LT(lastSystem, firstWindows);
  EXPECT_EQ(sink_.Completes(), 1);
}

}  // namespace
}  // namespace vexa::test
