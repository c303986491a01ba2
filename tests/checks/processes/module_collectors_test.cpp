// The collectors and the running-process list over live helper processes
// and over records made by hand: which records are kept, under which path,
// in which order, and what a collection that finds nothing leaves.
#include "checks/processes/module_collectors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checks/processes/running_processes.h"
#include "platform/process_enumerator.h"
#include "tests/support/helper_process.h"
#include "tests/support/iat_patch.h"
#include "tests/support/temp_folder.h"

namespace vexa::checks {
namespace {

std::string Lower(std::string s) {
  CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

platform::ModuleRecord Record(const std::string& path, LONG index, bool known) {
  platform::ModuleRecord record = {};
  platform::CopyPathField(record.path, path.c_str());
  platform::CopyPathField(record.fileName, platform::FileNameOf(record.path));
  record.index = index;
  record.moduleKnown = known;
  return record;
}

std::vector<std::string> Paths(const std::vector<platform::ModuleRecord>& records) {
  std::vector<std::string> paths;
  for (const platform::ModuleRecord& r : records) paths.push_back(r.path);
  return paths;
}

// Distinct without regard to case and in ascending order of the lower-cased paths.
::testing::AssertionResult AscendingAndDistinct(const std::vector<std::string>& paths) {
  for (std::size_t i = 1; i < paths.size(); ++i) {
    if (!(Lower(paths[i - 1]) < Lower(paths[i]))) {
      return ::testing::AssertionFailure() << paths[i - 1] << " before " << paths[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::size_t CountOf(const std::vector<std::string>& paths, const std::string& path) {
  std::size_t count = 0;
  for (const std::string& p : paths) count += Lower(p) == Lower(path);
  return count;
}

class ModuleCollectorsTest : public ::testing::Test {
 protected:
  test::TempFolder own_;
};

TEST_F(ModuleCollectorsTest, UnknownModulesAreKeptUnderTheFileTheyName) {
  const std::string dll = own_.Write("plain.dll", std::string("MZ"));
  const std::string spaced = own_.Write("a b.dll", std::string("MZ"));
  own_.Write("a.exe", std::string("MZ"));  // what "a b.dll" would resolve to as a command line
  CUnknownModuleCollector collector;
  collector.OnModule(Record("\\??\\" + dll, 3, false));  // a native path: an ordinary drive path
  collector.OnModule(Record(Lower(dll), 1, false));      // the same file again: the first stays
  collector.OnModule(Record(spaced, 2, false));
  collector.OnModule(Record(own_.Path() + "\\gone.dll", 4, false));  // no file: not kept
  collector.OnModule(Record(own_.Path() + "\\known.dll", 5, true));
  const std::vector<platform::ModuleRecord> records = collector.Set().Records();
  ASSERT_EQ(Paths(records), (std::vector<std::string>{spaced, dll}));
  EXPECT_EQ(records[1].index, 3);
  EXPECT_STREQ(records[1].fileName, "plain.dll");
}

TEST_F(ModuleCollectorsTest, TheRunningProcessListHoldsEachProgramOnceInOrder) {
  const std::string twice = own_.Path() + "\\Vexa-Twice.exe";
  test::HelperProcess first(twice);
  ASSERT_TRUE(first.Running());
  // A second run of the same program, started by the lower-cased path.
  test::HelperProcess second(Lower(twice), {}, test::HelperProcess::Program::AlreadyThere);
  ASSERT_TRUE(second.Running());
  test::HelperProcess other(own_.Path() + "\\vexa-other.exe");
  ASSERT_TRUE(other.Running());

  CProcessImageCollector images;
  ASSERT_TRUE(BuildRunningProcessList(images));
  const std::vector<std::string> paths = Paths(RunningProcessList::Shared().Records());
  EXPECT_TRUE(AscendingAndDistinct(paths));
  EXPECT_EQ(CountOf(paths, twice), 1u);
  EXPECT_EQ(CountOf(paths, other.Path()), 1u);
  EXPECT_EQ(paths, Paths(images.Set().Records()));
}

// No enumerator at all: neither Toolhelp nor PSAPI can be bound.
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFn g_getProcAddress = nullptr;
FARPROC WINAPI NothingToBind(HMODULE module, LPCSTR name) {
  if (reinterpret_cast<UINT_PTR>(name) > 0xFFFF &&
      (std::strcmp(name, "CreateToolhelp32Snapshot") == 0 || std::strcmp(name, "EnumProcesses") == 0)) {
    return nullptr;
  }
  return g_getProcAddress(module, name);
}

TEST_F(ModuleCollectorsTest, ACollectionWithoutAnEnumeratorLeavesTheListAsItWas) {
  test::HelperProcess helper(own_.Path() + "\\vexa-listed.exe");
  ASSERT_TRUE(helper.Running());
  CProcessImageCollector images;
  ASSERT_TRUE(BuildRunningProcessList(images));
  const std::vector<std::string> before = Paths(RunningProcessList::Shared().Records());
  ASSERT_EQ(CountOf(before, helper.Path()), 1u);
  test::IatPatch patch(GetModuleHandleA(nullptr), "KERNEL32.dll", "GetProcAddress",
                       reinterpret_cast<const void*>(&NothingToBind));
  ASSERT_TRUE(patch.Active());
  g_getProcAddress = patch.Original<GetProcAddressFn>();
  EXPECT_FALSE(platform::CreateProcessEnumerator());
  EXPECT_FALSE(BuildRunningProcessList(images));
  EXPECT_EQ(Paths(RunningProcessList::Shared().Records()), before);
}

}  // namespace
}  // namespace vexa::checks
