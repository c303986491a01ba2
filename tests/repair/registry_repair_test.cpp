// The registry repair through the real DLL, on keys of the test's own in
// the prefix's registry (HKCU for startup values, a private HKCR key for
// open commands), read back after each repair. Failures of the platform
// come through vexa.dll's own imports.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <optional>
#include <string>

#include "tests/checks/registry/registry_fixture.h"
#include "tests/repair/host_item.h"
#include "tests/repair/repair_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

// HKEY_CURRENT_USER as the item carries it, in a signed 32-bit integer: 0x80000001 becomes
// -2147483647.
constexpr long kRootCurrentUser = static_cast<long>(0x80000001UL);

// Gives nullopt when the key or the value is missing, so a test can tell that from an empty
// string. A null name reads the key's default value.
std::optional<std::string> ReadString(HKEY root, const std::string& path, const char* name) {
  platform::UniqueRegKey key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
  char data[1024] = {};
  // One byte is held back so that the zeroed buffer always ends in a NUL, even if the stored data
  // has none. Data over 1023 bytes makes the query fail and gives nullopt.
  DWORD size = sizeof data - 1, type = 0;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data);
}

// --- open commands below HKEY_CLASSES_ROOT ---

class OpenCommandRepairTest : public testing::Test {
 protected:
  void SetUp() override {
    RepairEngine::Get();  // the engine object sets the NT-family flag
    // The process id keeps parallel runs apart and the counter keeps the tests of one run apart.
    classes_ = "vexa-tests-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter_);
    // Clears what an earlier process with the same id may have left, since several tests rely on
    // the key not existing.
    SHDeleteKeyA(HKEY_CLASSES_ROOT, classes_.c_str());
  }
  void TearDown() override { SHDeleteKeyA(HKEY_CLASSES_ROOT, classes_.c_str()); }
  // Each subtype has its own branch; subtype 2 gives <classes_>\type2\shell\open\command.
  std::string Key(long subType) const { return classes_ + "\\type" + std::to_string(subType) + "\\shell\\open\\command"; }
  // Builds a complete item. Root is always included because an item without it is refused,
  // although its value does not matter for open commands.
  HRESULT RepairSubType(long subType, long root = 0) {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_REGISTRY).Integer("Root", root).Text("Key", Key(subType)).Integer("SubType", subType);
    return Repair(&item);
  }

  std::string classes_;
  // Static because gtest makes a new fixture object for each test, and a plain member would start
  // again at 0.
  static int counter_;
};
int OpenCommandRepairTest::counter_ = 0;

TEST_F(OpenCommandRepairTest, EverySubTypeGetsItsDefaultCommandInThisPlatformsForm) {
  const std::string windows = WindowsFolder();
  const bool nt = IsNtFamily();
  // The system folder is the one part of the expected commands that differs by platform, and only
  // subtype 4 uses it.
  const std::string system = windows + (nt ? "\\system32" : "\\system");
  const std::string expected[8] = {
      "\"" + windows + "\\hh.exe\" %1",
      "\"%1\" /S",
      "\"%1\" %*",
      "\"" + windows + "\\Notepad.exe\" %1",
      system + "\\mshta.exe \"%1\" %*",
      "\"%1\" %*",
      "\"%1\" %*",
      "\"%1\" %*",
  };
  for (long subType = 0; subType < 8; ++subType) {
    SCOPED_TRACE(subType);
    // The key does not exist yet (and "Root" is not used): it is created.
    EXPECT_EQ(RepairSubType(subType, kRootCurrentUser), S_OK);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, Key(subType), nullptr), expected[subType]);
  }
}

TEST_F(OpenCommandRepairTest, HijackedCommandIsReplaced) {
  // RegSetValueA creates the missing subkeys and sets the default value, so the repair finds a
  // command already in place.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, Key(2).c_str(), REG_SZ, "C:\\EVIL.EXE \"%1\" %*", 0), ERROR_SUCCESS);
  EXPECT_EQ(RepairSubType(2), S_OK);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, Key(2), nullptr), "\"%1\" %*");
}

TEST_F(OpenCommandRepairTest, UnknownSubTypeChangesNothing) {
  // 8 is left out on purpose: it is the subtype of startup values and takes another path through
  // the repair.
  for (long subType : {9L, -1L, 100L}) {
    SCOPED_TRACE(subType);
    EXPECT_EQ(RepairSubType(subType), E_FAIL);
    // The key must not even be created, so the subtype has to be checked before the registry is
    // touched.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Key(subType)));
  }
}

TEST_F(OpenCommandRepairTest, UndefinedFolderVariableWritesNothing) {
  // The NT family's commands depend on SystemRoot and the 9x ones on windir, so the test removes
  // the one that applies.
  const char* variable = IsNtFamily() ? "SystemRoot" : "windir";
  char saved[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA(variable, saved, MAX_PATH), 0u);
  // A null value removes the variable from the environment of this process, which the DLL shares.
  SetEnvironmentVariableA(variable, nullptr);
  // CHM and TXT quote the folder, so the text begins with a quote, not %.
  for (long subType : {0L, 3L, 4L}) {
    SCOPED_TRACE(subType);
    EXPECT_EQ(RepairSubType(subType), E_FAIL);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Key(subType)));
  }
  // The loop uses EXPECT and not ASSERT, so this line is reached after a failure too and later
  // tests find the variable again.
  SetEnvironmentVariableA(variable, saved);
}

TEST_F(OpenCommandRepairTest, ItemWithoutItsPropertiesIsRefused) {
  // One item lacks Root; the other has SubType as text, and a "2" in a string is not accepted in
  // place of the integer 2.
  HostItem noRoot, textSubType;
  noRoot.Integer("Type", 0).Text("Key", Key(2)).Integer("SubType", 2);
  textSubType.Integer("Type", 0).Integer("Root", 0).Text("Key", Key(2)).Text("SubType", "2");
  EXPECT_EQ(Repair(&noRoot), E_FAIL);
  EXPECT_EQ(Repair(&textSubType), E_FAIL);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, Key(2)));
}

// --- startup values: removed, with a backup under kestoTRQua ---

class StartupValueRepairTest : public PrivateKeyTest {
 protected:
  void SetUp() override {
    // Must come first: the private key has to be there before values are set in it.
    PrivateKeyTest::SetUp();
    SetString("X", "C:\\EVIL.EXE");
    // A neighbour in the same key, which shows that a repair removes the named value and nothing
    // else.
    SetString("Keep", "C:\\GOOD.EXE");
  }
  // Describes the value as a finding would, with SubType 8 choosing the startup repair. Tests pass
  // another name to point the item at a value that is not there.
  HostItem Item(const char* valueName = "X") const {
    HostItem item;
    item.Integer("Type", 0).Integer("Root", kRootCurrentUser).Text("Key", path()).Integer("SubType", 8);
    item.Text("ValueName", valueName).Text("Value", "C:\\EVIL.EXE");
    return item;
  }
  std::optional<std::string> Value(const char* name) const { return ReadString(HKEY_CURRENT_USER, path(), name); }
  std::optional<std::string> Backup(const char* name) const {
    return ReadString(HKEY_CURRENT_USER, Sub("kestoTRQua"), name);
  }
};

TEST_F(StartupValueRepairTest, ValueMovesToTheBackupKey) {
  HostItem item = Item();
  EXPECT_EQ(Repair(&item), S_OK);
  EXPECT_EQ(Value("X"), std::nullopt);
  EXPECT_EQ(Backup("X"), "C:\\EVIL.EXE");
  EXPECT_EQ(Value("Keep"), "C:\\GOOD.EXE");
}

TEST_F(StartupValueRepairTest, SecondRepairFailsAtTheDeleteAndKeepsTheBackup) {
  HostItem item = Item();
  ASSERT_EQ(Repair(&item), S_OK);
  // The value is already gone, so there is nothing left to move. The failed run must not remove
  // the backup made by the first.
  EXPECT_EQ(Repair(&item), E_FAIL);
  EXPECT_EQ(Backup("X"), "C:\\EVIL.EXE");
}

TEST_F(StartupValueRepairTest, RefusedItemsChangeNothing) {
  HostItem missingKey = Item();
  HostItem numberName;
  numberName.Integer("Type", 0).Integer("Root", kRootCurrentUser).Text("Key", path()).Integer("SubType", 8);
  numberName.Integer("ValueName", 1).Text("Value", "C:\\EVIL.EXE");
  HostItem otherKey;
  otherKey.Integer("Type", 0).Integer("Root", kRootCurrentUser).Text("Key", Sub("missing")).Integer("SubType", 8);
  otherKey.Text("ValueName", "X").Text("Value", "C:\\EVIL.EXE");
  // A value that is not there: nothing to remove, so no backup of it.
  HostItem absent = Item("Absent");
  // A ValueName of the wrong type is reported as a bad argument; a key or value that does not
  // exist is an ordinary failure.
  EXPECT_EQ(Repair(&numberName), E_INVALIDARG);
  EXPECT_EQ(Repair(&otherKey), E_FAIL);
  EXPECT_EQ(Repair(&absent), E_FAIL);
  // The repair must open the startup key without creating it, or a wrong path would leave an empty
  // key behind.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Sub("missing")));
  EXPECT_EQ(Value("X"), "C:\\EVIL.EXE");
  // No backup key at all shows that none of the three items got as far as the backup.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Sub("kestoTRQua")));
}

// The registry functions return their error code directly, so these replacements need no
// SetLastError. Their parameters must match the real functions exactly, because the DLL calls them
// through its import table.
LONG WINAPI DeniedOpen(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) { return ERROR_ACCESS_DENIED; }
LONG WINAPI FailingCreate(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) {
  return ERROR_ACCESS_DENIED;
}
LONG WINAPI FailingSet(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_DISK_FULL; }
LONG WINAPI FailingDelete(HKEY, LPCSTR) { return ERROR_ACCESS_DENIED; }

// Whichever step fails, the value is still where it was: the backup is
// written before the value goes.
TEST_F(StartupValueRepairTest, FailureAtAnyStepKeepsTheValue) {
  struct Case {
    const char* function;
    const void* replacement;
    bool backupWritten;
  };
  // In the order the repair takes its steps: open, create the backup key, write the backup, delete
  // the value. Only a failing delete comes after the write, so only that row expects a backup.
  const Case cases[] = {
      {"RegOpenKeyExA", reinterpret_cast<const void*>(&DeniedOpen), false},
      {"RegCreateKeyExA", reinterpret_cast<const void*>(&FailingCreate), false},
      {"RegSetValueExA", reinterpret_cast<const void*>(&FailingSet), false},
      {"RegDeleteValueA", reinterpret_cast<const void*>(&FailingDelete), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // Each case starts without a backup key, so a backup found afterwards was written by this very
    // repair.
    SHDeleteKeyA(HKEY_CURRENT_USER, Sub("kestoTRQua").c_str());
    HostItem item = Item();
    {
      // The inner block ends the patch before the next case, so one import fails at a time.
      const IatPatch patch(RepairEngine::Get().Module(), "ADVAPI32.dll", c.function, c.replacement);
      ASSERT_TRUE(patch.Active());
      EXPECT_EQ(Repair(&item), E_FAIL);
    }
    EXPECT_EQ(Value("X"), "C:\\EVIL.EXE");
    EXPECT_EQ(Backup("X").has_value(), c.backupWritten);
  }
}

}  // namespace
}  // namespace vexa::test
