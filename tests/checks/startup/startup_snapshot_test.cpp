/*
 * Checks how a startup snapshot gets its folder names and uses them to match paths. The first test
 * reads the shared snapshot with the real folders, the second builds its own while the two folder
 * functions are replaced.
 */
#include "checks/startup/startup_snapshot.h"

#include <gtest/gtest.h>

#include "tests/support/iat_patch.h"

namespace vexa::checks {
namespace {

TEST(StartupSnapshotTest, FolderNamesAreUpperCasedWithoutTrailingBackslash) {
  const StartupSnapshot& store = TheStartupSnapshot();
  EXPECT_EQ(store.windowsDir, "C:\\WINDOWS");
  EXPECT_EQ(store.systemDir, "C:\\WINDOWS\\SYSTEM32");
  EXPECT_TRUE(store.hklmRun.empty() && store.hkcuRun.empty() && store.hklmRunServices.empty());
  EXPECT_TRUE(store.shellValues.empty() && store.iniRunTokens.empty() && store.iniLoadTokens.empty());
  EXPECT_EQ(store.fileScanner, nullptr);
  EXPECT_TRUE(store.InWindowsOrSystemFolder("c:\\windows\\system32\\x.exe"));
  EXPECT_FALSE(store.InWindowsOrSystemFolder("C:\\X.EXE"));
}

UINT WINAPI RootWindowsFolder(LPSTR buffer, UINT size) {
  lstrcpynA(buffer, "c:\\", static_cast<int>(size));
  // Three is the length of "c:\" without its NUL, as the real function reports it.
  return 3;
}
// Zero is how the real function reports failure.
UINT WINAPI NoSystemFolder(LPSTR, UINT) { return 0; }

TEST(StartupSnapshotTest, RootFolderDropsItsBackslashAndAnUnknownFolderStaysEmpty) {
  test::IatPatch windows(GetModuleHandleA(nullptr), "kernel32.dll", "GetWindowsDirectoryA",
                         reinterpret_cast<const void*>(&RootWindowsFolder));
  test::IatPatch system(GetModuleHandleA(nullptr), "kernel32.dll", "GetSystemDirectoryA",
                        reinterpret_cast<const void*>(&NoSystemFolder));
  ASSERT_TRUE(windows.Active() && system.Active());
  // Built after the patches are active, since the shared snapshot may already hold the real folder
  // names.
  const StartupSnapshot store;
  EXPECT_EQ(store.windowsDir, "C:");
  EXPECT_EQ(store.systemDir, "");
  EXPECT_TRUE(store.InWindowsOrSystemFolder("C:\\FOO.EXE"));
}

}  // namespace
}  // namespace vexa::checks
