// Operations scheduled for the next restart are carried out by it. Run by
// restart_test.sh in a prefix of its own: BeforeRestart repairs files that
// another process holds open, the script restarts the prefix
// (wineboot -r), AfterRestart finds them deleted or renamed. The same
// program runs in both personalities (restart_schedule_9x_test).
#include <gtest/gtest.h>

#include <string>

#include "tests/repair/held_file.h"
#include "tests/repair/repair_fixture.h"

namespace vexa::test {
namespace {

std::string Folder() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT ? "C:\\vexa restart nt" : "C:\\vexa restart 9x";
}

std::string Deleted() { return Folder() + "\\deleted at restart.exe"; }
std::string Renamed() { return Folder() + "\\renamed at restart.exe"; }

TEST(RestartSchedule, BeforeRestart) {
  CreateDirectoryA(Folder().c_str(), nullptr);
  RepairEngine& engine = RepairEngine::Get();
  for (const auto& [path, action] : {std::pair{Deleted(), VEXA_ACTION_DELETE}, {Renamed(), VEXA_ACTION_RENAME}}) {
    SCOPED_TRACE(path);
    platform::ComPtr<IReportItem> item = engine.FoundFile(path);
    ASSERT_TRUE(item);
    ASSERT_EQ(SetAction(item.get(), action), S_OK);
    HeldFile held(path);
    ASSERT_TRUE(held.Held());
    EXPECT_EQ(engine.Repairer()->Repair(item.get(), 0), S_FALSE);
    EXPECT_TRUE(FileExists(path)) << "nothing happens before the restart";
  }
}

TEST(RestartSchedule, AfterRestart) {
  EXPECT_FALSE(FileExists(Deleted()));
  EXPECT_FALSE(FileExists(Renamed()));
  EXPECT_TRUE(FileExists(Renamed() + ".malicious"));
}

}  // namespace
}  // namespace vexa::test
