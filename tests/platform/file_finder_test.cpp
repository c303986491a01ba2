// CFileFinder over real folders: the fetched-ahead listing, the root of the
// pattern, the accessors of the current entry and the pattern limit.
#include "platform/file_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/iat_patch.h"
#include "tests/support/temp_folder.h"

namespace vexa::platform {
namespace {

using test::TempFolder;

// GBK: 报告 ("report"), and a character whose trail byte is '\\'.
const std::string kReport = "\xb1\xa8\xb8\xe6";
const std::string kTrailBackslash = "\xd5\x5c";

// One entry as the accessors reported it right after its step, held in strings of its own because
// the next FindNextFile moves the finder on.
struct Listed {
  std::string name;
  std::string path;
  bool directory;
  bool dots;
};

// The documented loop: the current entry is handled after every step,
// the last one after the step that answered false.
std::vector<Listed> ListAll(CFileFinder& finder, const std::string& pattern) {
  std::vector<Listed> listed;
  // A start that fails gives an empty list, so a caller that only loops over the result must first
  // check that it is not empty.
  if (!finder.FindFile(pattern.c_str())) return listed;
  bool more;
  do {
    // The answer is kept and tested only after the entry is stored. With a single match the first
    // step already answers false, and a plain while loop would list nothing.
    more = finder.FindNextFile();
    listed.push_back({finder.GetFileName(), finder.GetFilePath(), finder.IsDirectory(), finder.IsDots()});
  } while (more);
  return listed;
}

// Sorted because the order of a listing is up to the file system. Duplicates are kept, so an entry
// listed twice makes the comparison fail.
std::vector<std::string> Names(const std::vector<Listed>& listed) {
  std::vector<std::string> names;
  for (const Listed& entry : listed) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileFinderTest, ListsEveryEntryOnceWithItsFullPath) {
  TempFolder folder;
  folder.File("plain.txt");
  folder.File(kReport + ".doc.exe");
  folder.File("hidden.bin", FILE_ATTRIBUTE_HIDDEN);
  folder.Folder("sub");
  folder.Folder("..x");  // not a dots entry: only "." and ".." are
  CFileFinder finder;

  const std::vector<Listed> listed = ListAll(finder, folder.Path() + "\\*.*");

  std::vector<std::string> expected = {".", "..", "..x", "hidden.bin", "plain.txt", "sub", kReport + ".doc.exe"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(listed), expected);
  EXPECT_EQ(finder.GetRoot(), folder.Path());
  for (const Listed& entry : listed) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.path, folder.Path() + "\\" + entry.name);
    const bool isDots = entry.name == "." || entry.name == "..";
    EXPECT_EQ(entry.dots, isDots);
    EXPECT_EQ(entry.directory, isDots || entry.name == "sub" || entry.name == "..x");
  }
}

TEST(FileFinderTest, AfterTheLastEntryItStaysCurrent) {
  TempFolder folder;
  folder.File("only.txt");
  CFileFinder finder;
  ASSERT_TRUE(finder.FindFile((folder.Path() + "\\*.txt").c_str()));
  EXPECT_EQ(finder.GetFileName(), "") << "no current entry before the first step";

  // A marker that differs from the expected code, so the check below passes only if the step
  // itself set the error.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(finder.FindNextFile());
  // This one step both makes only.txt current and finds nothing behind it, hence false together
  // with a valid entry.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(finder.GetFileName(), "only.txt");
  EXPECT_FALSE(finder.FindNextFile()) << "a further step finds nothing either";
  EXPECT_EQ(finder.GetFileName(), "only.txt");
  EXPECT_EQ(finder.GetFileTitle(), "only");
  EXPECT_EQ(finder.GetFileURL(), "file://" + folder.Path() + "\\only.txt");

  finder.Close();
  EXPECT_EQ(finder.GetFileName(), "");
  EXPECT_FALSE(finder.FindNextFile());
}

TEST(FileFinderTest, RootOfThePattern) {
  TempFolder folder;
  const std::string gbkFolder = folder.Folder("a" + kTrailBackslash);
  // The name holds two 0x5C bytes in a row: the first is the trail byte of the character, the
  // second the real separator.
  folder.File("a" + kTrailBackslash + "\\inside.txt");
  struct Case {
    std::string pattern;
    std::string root;
    std::string firstPath;  // of a pattern that names one entry
  };
  const std::vector<Case> cases = {
      // A drive root: one backslash between the drive and the name.
      {"C:\\windows", "C:", "C:\\windows"},
      // Forward slashes become backslashes in the full path, cut at the last.
      {"C:/windows/system32", "C:\\windows", "C:\\windows\\system32"},
      // The trail byte '\\' of a double-byte character is no separator.
      {gbkFolder, folder.Path(), gbkFolder},
      {gbkFolder + "\\inside.txt", gbkFolder, gbkFolder + "\\inside.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    CFileFinder finder;
    ASSERT_TRUE(finder.FindFile(c.pattern.c_str())) << GetLastError();
    EXPECT_EQ(finder.GetRoot(), c.root);
    // The answer is ignored: a pattern that names one entry gives false on its first step, yet
    // that entry is then current.
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath(), c.firstPath);
  }
}

TEST(FileFinderTest, DriveRootListingJoinsWithOneBackslash) {
  CFileFinder finder;
  const std::vector<Listed> listed = ListAll(finder, "C:\\*.*");
  // Without this check a failed start would pass, since the loop below would have nothing to
  // compare.
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(finder.GetRoot(), "C:");
  for (const Listed& entry : listed) EXPECT_EQ(entry.path, "C:\\" + entry.name);
}

TEST(FileFinderTest, PatternOf259CharactersIsTheLongestAccepted) {
  TempFolder folder;
  folder.File("f");
  const std::string prefix = folder.Path() + "\\";
  // Keeps the unsigned subtraction below from wrapping and leaves at least ten asterisks, as 259 -
  // 249 = 10.
  ASSERT_LT(prefix.size(), 250u);
  // Fills up to MAX_PATH - 1 = 259 characters, the room left beside the terminating zero. A prefix
  // of 40 takes 219 asterisks, and a run of them still matches "f".
  const std::string longest = prefix + std::string(MAX_PATH - 1 - prefix.size(), '*');
  ASSERT_EQ(longest.size(), 259u);
  CFileFinder finder;
  EXPECT_TRUE(finder.FindFile(longest.c_str())) << GetLastError();

  SetLastError(0xdeadbeef);
  // The same finder is used again on purpose: its earlier listing is still open when this
  // 260-character pattern is refused.
  EXPECT_FALSE(finder.FindFile((longest + "*").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
  EXPECT_FALSE(finder.FindNextFile()) << "the failed start ended the earlier listing";
}

TEST(FileFinderTest, FailedStartsKeepThePlatformsReason) {
  TempFolder folder;
  folder.File("a.txt");
  struct Case {
    std::string pattern;
    DWORD error;
  };
  // An existing folder without a match and a folder that does not exist must stay distinguishable
  // by their error codes.
  const std::vector<Case> cases = {
      {folder.Path() + "\\*.none", ERROR_FILE_NOT_FOUND},
      {folder.Path() + "\\missing\\*.*", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    CFileFinder finder;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(finder.FindFile(c.pattern.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), "");
  }
}

// Stands in for GetFullPathNameA and fails the way it does, by returning 0. Its error differs from
// the one the test expects, which shows that FindFile reports ERROR_INVALID_NAME instead of
// passing this one on.
DWORD WINAPI NoFullPath(LPCSTR, DWORD, LPSTR, LPSTR*) {
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return 0;
}

TEST(FileFinderTest, PatternWithoutFullPathFailsAsInvalidName) {
  TempFolder folder;
  folder.File("a.txt");
  test::IatPatch patch(GetModuleHandleA(nullptr), "KERNEL32.dll", "GetFullPathNameA",
                       reinterpret_cast<const void*>(&NoFullPath));
  // With an inactive patch the real function would run and the start would succeed.
  ASSERT_TRUE(patch.Active());
  CFileFinder finder;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(finder.FindFile((folder.Path() + "\\*.*").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(finder.GetRoot(), "");
  EXPECT_FALSE(finder.FindNextFile());
}

// Turns seconds since 1970 into a FILETIME, which counts 100-nanosecond units since 1601:
// 1000000000 becomes 10000000000000000 + 116444736000000000 = 126444736000000000. Negative seconds
// work back to 1601; earlier dates would wrap in the unsigned cast.
FILETIME FileTimeOfSeconds(long long seconds) {
  const unsigned long long value = static_cast<unsigned long long>(seconds * 10000000LL + 116444736000000000LL);
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

TEST(FileFinderTest, TimesAndAttributesOfTheCurrentEntry) {
  TempFolder folder;
  const std::string path = folder.File("t.txt", FILE_ATTRIBUTE_HIDDEN);
  const FILETIME written = FileTimeOfSeconds(1000000000);  // 2001-09-09
  {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // The null arguments leave the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  CFileFinder finder;
  ASSERT_TRUE(finder.FindFile(path.c_str()));
  std::int64_t seconds = -1;
  FILETIME time{};
  EXPECT_FALSE(finder.GetLastWriteTime(&seconds)) << "no current entry yet";
  EXPECT_FALSE(finder.GetCreationTime(&time));
  EXPECT_FALSE(finder.MatchesMask(FILE_ATTRIBUTE_HIDDEN));
  finder.FindNextFile();

  // The pointer type selects the overload: FILETIME gives the stored value, std::int64_t the
  // seconds since 1970.
  ASSERT_TRUE(finder.GetLastWriteTime(&time));
  EXPECT_EQ(CompareFileTime(&time, &written), 0);
  ASSERT_TRUE(finder.GetLastWriteTime(&seconds));
  EXPECT_EQ(seconds, 1000000000);
  EXPECT_TRUE(finder.GetLastAccessTime(&seconds));
  EXPECT_TRUE(finder.GetCreationTime(&time));
  // The cast is needed to choose between the two overloads, as a bare nullptr fits both.
  EXPECT_FALSE(finder.GetCreationTime(static_cast<FILETIME*>(nullptr)));
  // One shared bit is enough: the file is hidden but not read-only, so the combined mask matches
  // and the read-only mask alone does not.
  EXPECT_TRUE(finder.MatchesMask(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(finder.MatchesMask(FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(finder.IsDirectory());
}

// The file system keeps no date before 1901: the listing is given one.
test::IatPatch* g_findFirst = nullptr;
HANDLE WINAPI FindFirstFrom1850(LPCSTR pattern, LPWIN32_FIND_DATAA entry) {
  // Called through the patch, because a direct call from this program would go through the
  // replaced slot and end up here again.
  const HANDLE search = g_findFirst->Original<decltype(&FindFirstFileA)>()(pattern, entry);
  entry->ftLastAccessTime = FileTimeOfSeconds(-3786825600LL);  // 1850-01-01
  return search;
}

TEST(FileFinderTest, CalendarTimeOfADateBefore1900IsZero) {
  TempFolder folder;
  const std::string path = folder.File("old.txt");
  test::IatPatch patch(GetModuleHandleA(nullptr), "KERNEL32.dll", "FindFirstFileA",
                       reinterpret_cast<const void*>(&FindFirstFrom1850));
  ASSERT_TRUE(patch.Active());
  // Must be set before FindFile, since the replacement dereferences it. It points to a local, so
  // it is valid only within this test.
  g_findFirst = &patch;
  CFileFinder finder;
  ASSERT_TRUE(finder.FindFile(path.c_str()));
  finder.FindNextFile();
  // Starts at -1 so that the 0 expected below must have been written by the call.
  std::int64_t seconds = -1;
  ASSERT_TRUE(finder.GetLastAccessTime(&seconds));
  EXPECT_EQ(seconds, 0);
  // The replacement alters only the access time, so the write time still converts to a real date.
  ASSERT_TRUE(finder.GetLastWriteTime(&seconds));
  EXPECT_GT(seconds, 0);
}

}  // namespace
}  // namespace vexa::platform
