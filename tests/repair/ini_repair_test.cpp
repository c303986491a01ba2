// The INI repair through the real DLL, on INI files written by the test and
// read back with the profile functions. (Wine reads any file named win.ini
// or system.ini as the Windows folder's own, so the fixtures bear other
// names.)
#include <gtest/gtest.h>

#include <string>

#include "tests/repair/host_item.h"
#include "tests/repair/repair_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

// The tests describe an entry in a HostItem and call the repair directly; no check has to find the
// entry first.
class IniRepairTest : public testing::Test {
 protected:
  HRESULT RepairEntry(const std::string& file, const char* section, const char* name, const std::string& value) {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_INI).Text("IniFileName", file).Text("SecName", section).Text("ValueName", name);
    // OldValue is the same in every test and need not match the file: the repair also succeeds
    // where the entry does not exist yet.
    item.Text("OldValue", "C:\\EVIL.EXE").Text("NewValue", value).Text("Description", "");
    return Repair(&item);
  }
  static std::string Entry(const std::string& file, const char* section, const char* name) {
    char value[MAX_PATH] = {};
    // The default text sets a missing entry apart from one with an empty value.
    GetPrivateProfileStringA(section, name, "<absent>", value, MAX_PATH, file.c_str());
    return value;
  }
  TempFolder folder_;
};

TEST_F(IniRepairTest, EntryIsRewrittenAndTheRestOfTheFileKept) {
  const std::string file = folder_.Write("boot-entries.ini", "[boot]\r\nshell=Explorer.exe C:\\EVIL.EXE\r\nother=1\r\n"
                                                       "[drivers]\r\nwave=mmdrv.dll\r\n");
  // Rewriting shell must leave alone its neighbour in the same section as well as the section
  // after it.
  EXPECT_EQ(RepairEntry(file, "boot", "shell", "Explorer.exe"), S_OK);
  EXPECT_EQ(Entry(file, "boot", "shell"), "Explorer.exe");
  EXPECT_EQ(Entry(file, "boot", "other"), "1");
  EXPECT_EQ(Entry(file, "drivers", "wave"), "mmdrv.dll");
}

TEST_F(IniRepairTest, EmptyNewValueKeepsTheEntryEmpty) {
  const std::string file = folder_.Write("startup-entries.ini", "[windows]\r\nload=C:\\EVIL.EXE\r\nrun=\r\n");
  EXPECT_EQ(RepairEntry(file, "windows", "load", ""), S_OK);
  // A deleted entry would read as "<absent>". The profile functions delete on a null value but
  // keep the entry on an empty string.
  EXPECT_EQ(Entry(file, "windows", "load"), "");
}

TEST_F(IniRepairTest, BareFileNameIsTheWindowsFolders) {
  // The profile functions look for a name without a folder in the Windows folder. The process id
  // keeps the name from meeting a real file or another run.
  const std::string name = "vexa-repair-" + std::to_string(GetCurrentProcessId()) + ".ini";
  const std::string file = WindowsFolder() + "\\" + name;
  EXPECT_EQ(RepairEntry(name, "boot", "shell", "Explorer.exe"), S_OK);
  EXPECT_EQ(Entry(file, "boot", "shell"), "Explorer.exe");
  // The file lies outside folder_, so the test removes it itself.
  DeleteFileA(file.c_str());
}

BOOL WINAPI FailingWriteString(LPCSTR, LPCSTR, LPCSTR, LPCSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(IniRepairTest, FailedWriteIsReportedAndChangesNothing) {
  const std::string file = folder_.Write("startup-entries.ini", "[windows]\r\nload=C:\\EVIL.EXE\r\n");
  // Only the DLL's import is replaced, so Entry still reads the file through the real functions
  // while the patch is active.
  const IatPatch patch(RepairEngine::Get().Module(), "KERNEL32.dll", "WritePrivateProfileStringA",
                       reinterpret_cast<const void*>(&FailingWriteString));
  ASSERT_TRUE(patch.Active());
  EXPECT_EQ(RepairEntry(file, "windows", "load", ""), E_FAIL);
  EXPECT_EQ(Entry(file, "windows", "load"), "C:\\EVIL.EXE");
}

}  // namespace
}  // namespace vexa::test
