// The repairs and vexascan's undo over the real engine and the prefix's real
// registry, INI files and files: each repair of each kind, then undo, and
// the state read back is the state before.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/checks/registry/registry_fixture.h"
#include "tests/repair/host_item.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"
#include "tools/vexascan/commands.h"
#include "tools/host/repair_journal.h"
#include "tools/host/repairer.h"
#include "tools/vexascan/terminal_output.h"

namespace vexa::vexascan {
namespace {

using namespace vexa::host;

using platform::ComPtr;
using test::HostItem;
using test::TempFolder;
using test::VexaDll;

constexpr long kRootCurrentUser = static_cast<long>(0x80000001UL);
const char kEicar[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

// A value as it is: present or not, type and bytes.
struct RegValue {
  bool present = false;
  DWORD type = 0;
  std::string data;
  bool operator==(const RegValue& o) const { return present == o.present && type == o.type && data == o.data; }
};

RegValue ReadValue(HKEY root, const std::string& key, const char* name) {
  RegValue v;
  platform::UniqueRegKey handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.put()) != ERROR_SUCCESS) return v;
  char data[1024];
  DWORD size = sizeof data;
  if (RegQueryValueExA(handle.get(), name, nullptr, &v.type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return v;
  v.present = true;
  v.data.assign(data, size);
  return v;
}

bool KeyExists(HKEY root, const std::string& key) {
  platform::UniqueRegKey handle;
  return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Entry(const std::string& file, const char* section, const char* name) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(section, name, "<absent>", value, MAX_PATH, file.c_str());
  return value;
}

class RepairUndoTest : public test::PrivateKeyTest {
 protected:
  static void SetUpTestSuite() {
    // The engine object sets the NT-family flag and scans the test's files.
    kernel_ = new ComPtr<IScanKernel>(VexaDll::Shared().NewKernel());
    const std::string library = test::ProgramFolder() + "\\trojan.lib";
    ASSERT_EQ((*kernel_)->LoadLibraryFile(library.c_str()), S_OK);
  }
  void SetUp() override {
    PrivateKeyTest::SetUp();
    options_.journal = folder_.Path() + "\\journal.txt";
    options_.action = FileAction::Rename;
    repairer_ = Repairer::Create(RepairOptionsOf(options_), output_);
    ASSERT_TRUE(repairer_);
    classes_ = "vexa-tests-host-" + std::to_string(GetCurrentProcessId());
    SHDeleteKeyA(HKEY_CLASSES_ROOT, classes_.c_str());
  }
  void TearDown() override {
    SHDeleteKeyA(HKEY_CLASSES_ROOT, classes_.c_str());
    PrivateKeyTest::TearDown();
  }
  int Undo() {
    Options undo;
    undo.command = Command::Undo;
    undo.journal = options_.journal;
    return RunUndo(undo, terminal_);
  }
  HostItem StartupValueItem(const char* name, const std::string& value) const {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_REGISTRY).Integer("Root", kRootCurrentUser).Text("Key", path());
    item.Integer("SubType", VEXA_SUBTYPE_STARTUP_VALUE).Text("ValueName", name).Text("Value", value);
    return item;
  }
  ComPtr<IReportItem> FoundFile(const std::string& name) const {
    const std::string path = folder_.Write(name, std::string(kEicar));
    ComPtr<IFileScan> scan;
    (*kernel_)->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put()));
    long infected = 0;
    ComPtr<IReportItem> item;
    EXPECT_EQ(scan->ScanFile(path.c_str(), &infected, item.put()), S_OK);
    EXPECT_TRUE(infected && item) << path;
    return item;
  }

  static ComPtr<IScanKernel>* kernel_;
  TempFolder folder_;
  Options options_;
  Terminal terminal_;
  TerminalOutput output_{options_, terminal_};
  std::unique_ptr<Repairer> repairer_;
  std::string classes_;
};
ComPtr<IScanKernel>* RepairUndoTest::kernel_ = nullptr;

TEST_F(RepairUndoTest, StartupValueComesBackWithItsTypeAndTheBackupGoes) {
  const std::string evil = "%windir%\\evil.exe";
  SetRaw("X", REG_EXPAND_SZ, evil.c_str(), static_cast<DWORD>(evil.size() + 1));
  const RegValue before = ReadValue(HKEY_CURRENT_USER, path(), "X");
  HostItem item = StartupValueItem("X", evil);
  repairer_->Repair(&item);
  ASSERT_FALSE(ReadValue(HKEY_CURRENT_USER, path(), "X").present);
  ASSERT_TRUE(ReadValue(HKEY_CURRENT_USER, Sub("kestoTRQua"), "X").present);
  EXPECT_EQ(repairer_->Failed(), 0);

  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, path(), "X"), before);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Sub("kestoTRQua"))) << "the repair made it; undo takes it away";
  EXPECT_FALSE(FileExists(options_.journal)) << "nothing left to undo";
}

TEST_F(RepairUndoTest, BackupKeyThatWasThereBeforeStaysWithWhatItHeld) {
  MakeSubkey("kestoTRQua");
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, Sub("kestoTRQua").c_str(), REG_SZ, "older copy", 0), ERROR_SUCCESS);
  SetString("X", "C:\\EVIL.EXE");
  HostItem item = StartupValueItem("X", "C:\\EVIL.EXE");
  repairer_->Repair(&item);
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, path(), "X").data, std::string("C:\\EVIL.EXE", 12));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, Sub("kestoTRQua"), "X").present);
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, Sub("kestoTRQua"), "").present);
}

TEST_F(RepairUndoTest, OpenCommandGoesBackToTheHijackOrAwayWithTheKeysItMade) {
  const std::string hijacked = classes_ + "\\hijacked\\shell\\open\\command";
  const std::string missing = classes_ + "\\missing\\shell\\open\\command";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, hijacked.c_str(), REG_SZ, "C:\\EVIL.EXE \"%1\" %*", 0), ERROR_SUCCESS);
  const RegValue before = ReadValue(HKEY_CLASSES_ROOT, hijacked, "");
  for (const std::string& key : {hijacked, missing}) {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_REGISTRY).Integer("Root", 0).Text("Key", key).Integer("SubType", 2);
    repairer_->Repair(&item);
    EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, key, "").data, std::string("\"%1\" %*", 8)) << key;
  }
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, hijacked, ""), before);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classes_ + "\\missing"));
}

TEST_F(RepairUndoTest, IniLineIsWrittenBackOrRemovedAgain) {
  const std::string file = folder_.Write("boot-entries.ini", "[boot]\r\nshell=Explorer.exe C:\\EVIL.EXE\r\n");
  for (const char* name : {"shell", "load"}) {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_INI).Text("IniFileName", file).Text("SecName", "boot").Text("ValueName", name);
    item.Text("OldValue", "").Text("NewValue", "Explorer.exe").Text("Description", "");
    repairer_->Repair(&item);
    EXPECT_EQ(Entry(file, "boot", name), "Explorer.exe");
  }
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(Entry(file, "boot", "shell"), "Explorer.exe C:\\EVIL.EXE");
  EXPECT_EQ(Entry(file, "boot", "load"), "<absent>");
}

TEST_F(RepairUndoTest, RenamedFileComesBackOnceItsNameIsFreeAgain) {
  ComPtr<IReportItem> item = FoundFile("a.exe");
  const std::string path = folder_.Path() + "\\a.exe";
  repairer_->Repair(item.get());
  ASSERT_TRUE(FileExists(path + ".malicious"));
  // Another file took the name meanwhile: nothing moves, and the journal
  // keeps the repair for a later undo.
  folder_.Write("a.exe", std::string("new file"));
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_TRUE(FileExists(path + ".malicious"));
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(Undo(), kExitClean);
  std::ifstream back(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), kEicar);
  EXPECT_FALSE(FileExists(options_.journal));
}

TEST_F(RepairUndoTest, DeletedFileCannotComeBackAndLeavesTheJournal) {
  options_.action = FileAction::Delete;
  repairer_ = Repairer::Create(RepairOptionsOf(options_), output_);
  ComPtr<IReportItem> item = FoundFile("gone.exe");
  repairer_->Repair(item.get());
  ASSERT_FALSE(FileExists(folder_.Path() + "\\gone.exe"));
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_FALSE(FileExists(options_.journal));
}

TEST_F(RepairUndoTest, FoundFileIsLookedAtAgainBeforeItIsRepaired) {
  ComPtr<IFileScan> scan;
  (*kernel_)->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put()));
  FoundFile("found.exe");
  // Cleaned by someone else between the scan and the repair.
  const std::string changed = folder_.Write("changed.exe", std::string("clean now"));
  repairer_->RepairFoundFile(scan.get(), folder_.Path() + "\\found.exe");
  repairer_->RepairFoundFile(scan.get(), changed);
  EXPECT_EQ(repairer_->Failed(), 1);
  EXPECT_TRUE(FileExists(folder_.Path() + "\\found.exe.malicious"));
  EXPECT_TRUE(FileExists(changed));
  EXPECT_FALSE(FileExists(changed + ".malicious"));
}

TEST_F(RepairUndoTest, NothingIsChangedWhenTheJournalCannotBeWritten) {
  options_.journal = folder_.Path() + "\\no such folder\\journal.txt";
  std::unique_ptr<Repairer> repairer = Repairer::Create(RepairOptionsOf(options_), output_);
  SetString("X", "C:\\EVIL.EXE");
  HostItem item = StartupValueItem("X", "C:\\EVIL.EXE");
  ComPtr<IReportItem> file = FoundFile("kept.exe");
  repairer->Repair(&item);
  repairer->Repair(file.get());
  EXPECT_EQ(repairer->Failed(), 2);
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, path(), "X").present);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Sub("kestoTRQua")));
  EXPECT_TRUE(FileExists(folder_.Path() + "\\kept.exe"));
}

}  // namespace
}  // namespace vexa::vexascan
