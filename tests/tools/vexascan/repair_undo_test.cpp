// The repairs and vexascan's undo over the real engine and the prefix's real
// registry, INI files and files: each repair of each kind, then undo, and
// the state read back is the state before.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/checks/registry/registry_fixture.h"
#include "tests/repair/host_item.h"
#include "tests/support/iat_patch.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unix_side.h"
#include "tests/support/vexa_dll.h"
#include "tools/vexascan/commands.h"
#include "tools/host/journal_undo.h"
#include "tools/host/repair_journal.h"
#include "tools/host/repairer.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"
#include "tools/vexascan/terminal_output.h"

namespace vexa::vexascan {
namespace {

using namespace vexa::host;

using platform::ComPtr;
using test::HostItem;
using test::IatPatch;
using test::TempFolder;
using test::VexaDll;
using test::RunUnix;
using test::UnixPath;

// The report item carries the root key as a signed long, in which this value is negative. Code
// that writes it as hex has to cast it back to unsigned long first.
constexpr long kRootCurrentUser = static_cast<long>(0x80000001UL);
constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// The subkey of Run in which a startup repair keeps a copy of the value it removes. The tests look
// here to see the copy arrive and, after undo, go.
const std::string kBackupKey = std::string(kRunKey) + "\\kestoTRQua";
const char kEicar[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

// A value as it is: present or not, type and bytes.
struct RegValue {
  bool present = false;
  DWORD type = 0;
  std::string data;
  // The type counts as well as the bytes: a REG_EXPAND_SZ value that came back as REG_SZ with the
  // same text would not be equal.
  bool operator==(const RegValue& o) const { return present == o.present && type == o.type && data == o.data; }
};

// A missing key and a missing value both give present == false, and an empty name reads the key's
// default value. Data longer than the 1024-byte buffer also reads as not present, so test values
// have to stay below that.
RegValue ReadValue(HKEY root, const std::string& key, const char* name) {
  RegValue v;
  platform::UniqueRegKey handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.put()) != ERROR_SUCCESS) return v;
  char data[1024];
  DWORD size = sizeof data;
  if (RegQueryValueExA(handle.get(), name, nullptr, &v.type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return v;
  v.present = true;
  // Keeps the bytes as stored, with the terminating zero of a string. That is why expected texts
  // are built with a length: "C:\EVIL.EXE" has 11 characters and is compared as 12 bytes.
  v.data.assign(data, size);
  return v;
}

// Opens and never creates, so asking does not bring the key into being.
bool KeyExists(HKEY root, const std::string& key) {
  platform::UniqueRegKey handle;
  return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Creates the key if needed. The data is written as given, so a string value must bring its own
// terminating zero. The function returns void because the ASSERT macros can only leave such a
// function; a failure ends this helper, not the test that called it.
void SetValue(HKEY root, const std::string& key, const char* name, DWORD type, const std::string& data) {
  platform::UniqueRegKey handle;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, handle.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(handle.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

// What a journal file holds, read as undo reads it.
std::size_t RecordCount(const std::string& journal) {
  RepairJournal file(journal);
  std::vector<JournalEntry> entries;
  std::string error;
  EXPECT_EQ(file.Load(&entries, &error), RepairJournal::State::Read) << error;
  // Counts records, not entries: one repair's entry can hold several.
  std::size_t records = 0;
  for (const JournalEntry& entry : entries) records += entry.records.size();
  return records;
}

// Binary mode keeps the "\r\n" of a journal as it is; text mode would write the newline as a
// second "\r\n".
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The default "<absent>" tells a missing entry from one that is there but empty. The INI test
// needs both: "load" is empty after the repair and absent after the undo.
std::string Entry(const std::string& file, const char* section, const char* name) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(section, name, "<absent>", value, MAX_PATH, file.c_str());
  return value;
}

// Repair and undo over private registry roots and a temporary folder. The engine is shared by the
// suite; the folder, journal and repairer are new for each test. Undo is handed the journal's path
// and nothing of the repairer, so what it puts back has to come from what the repair wrote down.
class RepairUndoTest : public test::PrivateKeyTest {
 protected:
  static void SetUpTestSuite() {
    // The engine object sets the NT-family flag and scans the test's files.
    kernel_ = new ComPtr<IScanKernel>(VexaDll::Shared().NewKernel());
    const std::string library = test::ProgramFolder() + "\\trojan.lib";
    ASSERT_EQ((*kernel_)->LoadLibraryFile(library.c_str()), S_OK);
  }
  // HKCU, HKCR and HKLM of this process are private keys for the test:
  // repairs and undo write the very key names they write on a system.
  void SetUp() override {
    PrivateKeyTest::SetUp();
    // Each root gets a subkey of the test's own key, named after the root's number, and is then
    // pointed at it. The base class has to be set up first, since key() is the parent of these
    // subkeys.
    for (const HKEY root : kRoots) {
      const std::string name = std::to_string(reinterpret_cast<ULONG_PTR>(root));
      MakeSubkey(name);
      platform::UniqueRegKey handle;
      ASSERT_EQ(RegOpenKeyExA(key(), name.c_str(), 0, KEY_ALL_ACCESS, handle.put()), ERROR_SUCCESS);
      // From here on, calls in this process that name the root land in the subkey. The redirection
      // outlasts the handle, which closes at the end of the loop body.
      ASSERT_EQ(RegOverridePredefKey(root, handle.get()), ERROR_SUCCESS);
    }
    options_.journal = folder_.Path() + "\\journal.txt";
    options_.action = FileAction::Rename;
    // The repairer is created from the options as they stand now. A test that wants another action
    // or journal changes options_ and creates a repairer of its own.
    repairer_ = Repairer::Create(RepairOptionsOf(options_), output_);
    ASSERT_TRUE(repairer_);
  }
  void TearDown() override {
    // Null gives the root its normal meaning back. This comes before the base class cleans up, so
    // the cleanup no longer runs through redirected roots.
    for (const HKEY root : kRoots) RegOverridePredefKey(root, nullptr);
    PrivateKeyTest::TearDown();
  }
  // Starts from fresh options with only the command and the journal set, as a separate run of the
  // undo command would, and returns its exit code.
  int Undo() {
    Options undo;
    undo.command = Command::Undo;
    undo.journal = options_.journal;
    return RunUndo(undo, terminal_);
  }
  // The finding a check would report for a value under the current user's Run key. It only
  // describes the value; a test that wants it to exist writes it with SetValue.
  HostItem StartupValueItem(const char* name, const std::string& value) const {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_REGISTRY).Integer("Root", kRootCurrentUser).Text("Key", kRunKey);
    item.Integer("SubType", VEXA_SUBTYPE_STARTUP_VALUE).Text("ValueName", name).Text("Value", value);
    return item;
  }
  // Writes the EICAR test file under this name and has the real engine scan it, so the item handed
  // to the repair is a genuine report. The checks are EXPECT because a function that returns a
  // value cannot use ASSERT.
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

  // A journal of these entries, written as a repair writes it.
  void WriteJournal(const std::vector<JournalEntry>& entries) const {
    ASSERT_TRUE(WriteText(options_.journal, FormatJournal(entries)));
  }

  inline static const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE};
  static ComPtr<IScanKernel>* kernel_;
  TempFolder folder_;
  Options options_;
  Terminal terminal_;
  // Built from options_ and terminal_, so it must stay declared below them: members are
  // initialized in the order of their declaration.
  TerminalOutput output_{options_, terminal_};
  std::unique_ptr<Repairer> repairer_;
};
ComPtr<IScanKernel>* RepairUndoTest::kernel_ = nullptr;

TEST_F(RepairUndoTest, StartupValueComesBackWithItsTypeAndTheBackupGoes) {
  const std::string evil = "%windir%\\evil.exe";
  // An expandable string holding an unexpanded variable: an undo that wrote back the expanded
  // path, or the plain string type, would differ from the value read next.
  SetValue(HKEY_CURRENT_USER, kRunKey, "X", REG_EXPAND_SZ, evil + '\0');
  const RegValue before = ReadValue(HKEY_CURRENT_USER, kRunKey, "X");
  HostItem item = StartupValueItem("X", evil);
  repairer_->Repair(&item);
  ASSERT_FALSE(ReadValue(HKEY_CURRENT_USER, kRunKey, "X").present);
  ASSERT_TRUE(ReadValue(HKEY_CURRENT_USER, kBackupKey, "X").present);
  EXPECT_EQ(repairer_->Failed(), 0);

  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kRunKey, "X"), before);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBackupKey)) << "the repair made it; undo takes it away";
  EXPECT_FALSE(FileExists(options_.journal)) << "nothing left to undo";
}

TEST_F(RepairUndoTest, StartupValueThatIsNotThereChangesNothing) {
  HostItem item = StartupValueItem("Absent", "C:\\EVIL.EXE");
  repairer_->Repair(&item);
  // A finding whose value is gone counts as a failed repair, not as one already done.
  EXPECT_EQ(repairer_->Failed(), 1);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Sub("kestoTRQua"))) << "no backup of a value that was not there";
  EXPECT_FALSE(FileExists(options_.journal)) << "nothing to journal";
}

// The counterpart of the first test: there the repair made the backup key and undo removed it,
// here the key is older than the repair. Undo may take out only the copy of "X" and must leave the
// key with its default value.
TEST_F(RepairUndoTest, BackupKeyThatWasThereBeforeStaysWithWhatItHeld) {
  SetValue(HKEY_CURRENT_USER, kBackupKey, "", REG_SZ, std::string("older copy", 11));
  SetValue(HKEY_CURRENT_USER, kRunKey, "X", REG_SZ, std::string("C:\\EVIL.EXE", 12));
  HostItem item = StartupValueItem("X", "C:\\EVIL.EXE");
  repairer_->Repair(&item);
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kRunKey, "X").data, std::string("C:\\EVIL.EXE", 12));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kBackupKey, "X").present);
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kBackupKey, "").present);
}

// Two starting points in one journal: exefile has a hijacked command, comfile has no key at all.
// The same repair gives both the standard command, but undo must restore a value for one and
// remove keys for the other.
TEST_F(RepairUndoTest, OpenCommandGoesBackToTheHijackOrAwayWithTheKeysItMade) {
  const std::string hijacked = "exefile\\shell\\open\\command";
  const std::string missing = "comfile\\shell\\open\\command";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, hijacked.c_str(), REG_SZ, "C:\\EVIL.EXE \"%1\" %*", 0), ERROR_SUCCESS);
  const RegValue before = ReadValue(HKEY_CLASSES_ROOT, hijacked, "");
  for (const std::string& key : {hijacked, missing}) {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_REGISTRY).Integer("Root", 0).Text("Key", key).Integer("SubType", 2);
    repairer_->Repair(&item);
    // The expected command is seven characters, eight bytes with its terminating zero.
    EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, key, "").data, std::string("\"%1\" %*", 8)) << key;
  }
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, hijacked, ""), before);
  // Checks the top of the path, not just "command": the repair had to create all four levels, and
  // undo has to take away all of them.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "comfile"));
}

// The Windows folder's own files: undo writes no other INI file.
TEST_F(RepairUndoTest, IniLineIsWrittenBackOrRemovedAgain) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string winIni = std::string(windows) + "\\win.ini";
  // These files lie in the Windows folder, outside the test's private keys and temporary folder.
  // Their entries are remembered here and written back at the end.
  const std::string shell = Entry("system.ini", "boot", "shell"), load = Entry(winIni, "windows", "load");
  ASSERT_TRUE(WritePrivateProfileStringA("boot", "shell", "Explorer.exe C:\\EVIL.EXE", "system.ini"));
  // A null value deletes the entry. So "shell" starts out hijacked and "load" missing, which makes
  // undo write one line back and remove the other.
  ASSERT_TRUE(WritePrivateProfileStringA("windows", "load", nullptr, winIni.c_str()));
  const struct {
    std::string file;
    const char* section;
    const char* name;
    const char* value;
  } repairs[] = {{"system.ini", "boot", "shell", "Explorer.exe"}, {winIni, "windows", "load", ""}};
  for (const auto& r : repairs) {
    HostItem item;
    item.Integer("Type", VEXA_ITEM_INI).Text("IniFileName", r.file).Text("SecName", r.section).Text("ValueName", r.name);
    item.Text("OldValue", "").Text("NewValue", r.value).Text("Description", "");
    repairer_->Repair(&item);
    EXPECT_EQ(Entry(r.file, r.section, r.name), r.value);
  }
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_EQ(Entry("system.ini", "boot", "shell"), "Explorer.exe C:\\EVIL.EXE");
  // Absent, not empty: an undo that left "load=" behind would read as an empty string here.
  EXPECT_EQ(Entry(winIni, "windows", "load"), "<absent>");
  // An entry that was absent at the start is deleted again by the null value instead of being
  // written as the text "<absent>".
  WritePrivateProfileStringA("boot", "shell", shell == "<absent>" ? nullptr : shell.c_str(), "system.ini");
  WritePrivateProfileStringA("windows", "load", load == "<absent>" ? nullptr : load.c_str(), winIni.c_str());
}

TEST_F(RepairUndoTest, RenamedFileComesBackOnceItsNameIsFreeAgain) {
  ComPtr<IReportItem> item = FoundFile("a.exe");
  const std::string path = folder_.Path() + "\\a.exe";
  repairer_->Repair(item.get());
  ASSERT_TRUE(FileExists(path + ".malicious"));
  // Another file took the name meanwhile: nothing moves, and the journal
  // keeps the repair for a later undo.
  folder_.Write("a.exe", std::string("new file"));
  // A repair that cannot be undone yet is no error: the exit code is clean, and only the second
  // undo, after the name is freed, moves the file.
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_TRUE(FileExists(path + ".malicious"));
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(Undo(), kExitClean);
  std::ifstream back(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), kEicar);
  EXPECT_FALSE(FileExists(options_.journal));
}

// There is nothing to bring back after a deletion, so keeping the entry would make each later undo
// try it in vain. Undo drops it and still ends clean.
TEST_F(RepairUndoTest, DeletedFileCannotComeBackAndLeavesTheJournal) {
  options_.action = FileAction::Delete;
  // The repairer from SetUp was created for renaming; the changed action needs a new one.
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
  // Called for its effect: it writes the file and checks that the engine finds it. The item is not
  // used, because RepairFoundFile takes a path and scans again itself.
  FoundFile("found.exe");
  // Cleaned by someone else between the scan and the repair.
  const std::string changed = folder_.Write("changed.exe", std::string("clean now"));
  repairer_->RepairFoundFile(scan.get(), folder_.Path() + "\\found.exe");
  repairer_->RepairFoundFile(scan.get(), changed);
  // One failure of two: found.exe is still infected and gets renamed, while changed.exe now scans
  // clean and is refused under its old name.
  EXPECT_EQ(repairer_->Failed(), 1);
  EXPECT_TRUE(FileExists(folder_.Path() + "\\found.exe.malicious"));
  EXPECT_TRUE(FileExists(changed));
  EXPECT_FALSE(FileExists(changed + ".malicious"));
}

// The journal's folder does not exist, so no entry can be written. A repair that went ahead could
// never be undone; both kinds must refuse instead, giving two failures with the value, the file
// and the missing backup key as they were.
TEST_F(RepairUndoTest, NothingIsChangedWhenTheJournalCannotBeWritten) {
  options_.journal = folder_.Path() + "\\no such folder\\journal.txt";
  std::unique_ptr<Repairer> repairer = Repairer::Create(RepairOptionsOf(options_), output_);
  SetValue(HKEY_CURRENT_USER, kRunKey, "X", REG_SZ, std::string("C:\\EVIL.EXE", 12));
  HostItem item = StartupValueItem("X", "C:\\EVIL.EXE");
  ComPtr<IReportItem> file = FoundFile("kept.exe");
  repairer->Repair(&item);
  repairer->Repair(file.get());
  EXPECT_EQ(repairer->Failed(), 2);
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kRunKey, "X").present);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBackupKey));
  EXPECT_TRUE(FileExists(folder_.Path() + "\\kept.exe"));
}

// Records no repair of this host writes, whatever the journal says: each is
// refused, shown and kept, and nothing is changed.
TEST_F(RepairUndoTest, CraftedAndCutRecordsAreRefusedAndKept) {
  const std::string victim = folder_.Write("victim.txt", std::string("a user's file"));
  // The target folder exists, so a move that did not happen was refused and did not merely fail
  // for want of a folder. "Software\Empty" serves likewise below: being empty, it could be deleted
  // without trouble.
  folder_.Folder("elsewhere");
  const std::string notes = folder_.Path() + "\\notes.ini";
  const std::string root = Hex32(static_cast<unsigned long>(kRootCurrentUser));
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Empty", &*std::make_unique<HKEY>()), ERROR_SUCCESS);
  // A Run value, in scope, whose line is cut in its hex data.
  const std::string cut = FormatJournalLine({"registry-value", root, kRunKey, "Cut", "1", "1", "43003a005c00"});
  // Each record fails for a reason of its own: a rename that is not to the ".malicious" name, an
  // INI file outside the Windows folder, and keys no repair writes to. The last entry names a
  // permitted key, but its data "43003a005c00" is cut down to "4300".
  const std::string text =
      FormatJournal({{"moves a victim", {{"file-rename", folder_.Path() + "\\elsewhere\\victim.txt", victim}}, "done"},
                     {"ini", {{"ini-entry", notes, "boot", "shell", "1", "planted"}}, "done"},
                     {"registry",
                      {{"registry-value", root, "Software\\Planted", "Evil", "1", "1", "78000000"},
                       {"registry-value", root, std::string(kRunKey) + "\\Other", "Evil", "1", "1", "78000000"},
                       {"registry-key", root, "Software\\Empty"}},
                      "done"}}) +
      FormatJournalLine({"begin", "cut"}) + cut.substr(0, cut.find("3a00")) + "\r\n" + FormatEntryEnd("done");
  ASSERT_TRUE(WriteText(options_.journal, text));

  EXPECT_EQ(Undo(), kExitError);
  EXPECT_TRUE(FileExists(victim));
  EXPECT_FALSE(FileExists(folder_.Path() + "\\elsewhere\\victim.txt"));
  EXPECT_FALSE(FileExists(notes));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Planted"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kRunKey) + "\\Other"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Empty"));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kRunKey, "Cut").present);
  // One rename, one INI entry, three registry records and the cut line make six.
  EXPECT_EQ(RecordCount(options_.journal), 6u) << "a refused record stays in the journal";
}

// The journal half of a name the ANSI code page cannot spell: the record
// holds the name itself, and undo gives it back exactly.
TEST_F(RepairUndoTest, NameOutsideTheCodePageComesBackExactly) {
  const std::wstring name = Utf8ToWide(folder_.Path()) + L"\\F\u0151tan\u00fas\u00edtv\u00e1ny.com";
  // The unnamed handle closes at the end of this statement. It was opened without sharing, so
  // while open it would keep undo from renaming the file.
  platform::UniqueFile(CreateFileW((name + L".malicious").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(FileExists(name + L".malicious"));
  // The record is made from the original name alone; the renamed file is the same name with
  // ".malicious" added.
  WriteJournal({{"file", {FileRenameRecord(name)}, "done"}});
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_TRUE(FileExists(name));
  EXPECT_FALSE(FileExists(options_.journal));
}

// A journal an older version wrote: names and registry texts in the ANSI
// code page (GBK here), put back as the names and texts they were.
TEST_F(RepairUndoTest, OlderJournalIsStillUndone) {
  const std::string ansiName = folder_.Path() + "\\\xC4\xE3\xBA\xC3.exe";  // 你好.exe
  folder_.Write("\xC4\xE3\xBA\xC3.exe.malicious", std::string("x"));
  std::string escaped;
  // Backslashes are doubled in the journal, so the path has to be escaped by hand here. The
  // registry key in the text below is doubled in the same way.
  for (const char c : ansiName) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  ASSERT_TRUE(WriteText(options_.journal,
                        "vexascan repair journal 1\r\nbegin\tfile\r\nfile-rename\t" + escaped + "\t" + escaped +
                            ".malicious\r\nend\tdone\r\nbegin\tregistry\r\nregistry-value\t0x80000001\t" +
                            "SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\tOld\t1\t1\tc4e3bac300\r\n" +
                            "end\tdone\r\n"));
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_TRUE(FileExists(std::wstring(Utf8ToWide(folder_.Path()) + L"\\\u4f60\u597d.exe")));
  wchar_t value[16] = {};
  DWORD size = sizeof value;
  // Reading through the wide function shows what undo really stored: the four code-page bytes in
  // the record must arrive as two UTF-16 characters.
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, Utf8ToWide(kRunKey).c_str(), L"Old", RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), L"\u4f60\u597d");
}

// A host that lets the user pick repairs undoes only those; the others stay
// in the journal as they were.
TEST_F(RepairUndoTest, OnlyTheChosenRepairsAreUndone) {
  folder_.Write("a.exe.malicious", std::string("a"));
  folder_.Write("b.exe.malicious", std::string("b"));
  WriteJournal({{"file a", {FileRenameRecord(Utf8ToWide(folder_.Path() + "\\a.exe"))}, "done"},
                {"file b", {FileRenameRecord(Utf8ToWide(folder_.Path() + "\\b.exe"))}, "done"}});
  UndoTally tally;
  std::string error;
  std::vector<std::string> heard;
  // The first callback picks entries by their index in the journal, the second hears the outcome
  // of those picked. With only index 0 chosen, "file b" is neither reported nor renamed; it is
  // counted as kept, and its record is still in the file afterwards.
  EXPECT_EQ(UndoJournal(
                options_.journal, [](std::size_t index, const JournalEntry&) { return index == 0; },
                [&](const JournalEntry& entry, const UndoOutcome&) { heard.push_back(entry.what); }, &tally, &error),
            UndoStart::Done)
      << error;
  EXPECT_EQ(heard, std::vector<std::string>{"file a"});
  EXPECT_TRUE(FileExists(folder_.Path() + "\\a.exe"));
  EXPECT_TRUE(FileExists(folder_.Path() + "\\b.exe.malicious"));
  EXPECT_EQ(tally.kept, 1u);
  EXPECT_EQ(RecordCount(options_.journal), 1u);
}

// A repair that comes while an undo is between reading the journal and
// writing it back: it waits for the undo, and its entry is not lost.
std::function<void()> g_during_undo;
// The replacement is a plain function without a context argument, so it reaches the patch, and
// through it the real function, by this global.
IatPatch* g_move_patch = nullptr;

BOOL WINAPI MoveDuringUndo(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
  if (kind == FileRenameInfo) {
    // The exchange empties the hook before running it. The repair started from it renames a file
    // through this same function, on another thread, and must not start a further repair.
    if (std::function<void()> once = std::exchange(g_during_undo, nullptr)) once();
  }
  return g_move_patch->Original<decltype(&SetFileInformationByHandle)>()(file, kind, info, size);
}

TEST_F(RepairUndoTest, RepairDuringAnUndoWaitsAndKeepsItsEntry) {
  ComPtr<IReportItem> found = FoundFile("new.exe");
  const std::string old = folder_.Write("old.exe.malicious", std::string("renamed earlier"));
  WriteJournal({{"file", {FileRenameRecord(Utf8ToWide(folder_.Path() + "\\old.exe"))}, "done"}});
  IatPatch move(GetModuleHandleA(nullptr), "kernel32.dll", "SetFileInformationByHandle",
                reinterpret_cast<const void*>(&MoveDuringUndo));
  ASSERT_TRUE(move.Active());
  g_move_patch = &move;
  std::thread repair;
  // Undo's first move is its rename back: the repair starts then, and is
  // given a while to get its entry in (it may not: it has to wait).
  g_during_undo = [&] {
    // Signalled when the repair is through. The wait on it has to be limited: undo stands still
    // inside this hook while the repair waits for undo, so waiting without end would block both.
    // After two seconds undo goes on and the repair gets its turn.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    repair = std::thread([&, done] {
      repairer_->Repair(found.get());
      SetEvent(done);
    });
    WaitForSingleObject(done, 2000);
    CloseHandle(done);
  };
  EXPECT_EQ(Undo(), kExitClean);
  // The repair may still be running when undo returns; its renamed file and its entry can be
  // checked only after the join. If the hook never ran, there is no thread to join.
  if (repair.joinable()) repair.join();
  g_during_undo = nullptr;
  EXPECT_TRUE(FileExists(folder_.Path() + "\\old.exe"));
  ASSERT_TRUE(FileExists(folder_.Path() + "\\new.exe.malicious"));
  // The second undo has only the repair's entry to work from, so new.exe coming back proves that
  // the first undo did not overwrite it.
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_TRUE(FileExists(folder_.Path() + "\\new.exe")) << "the repair's entry was lost";
}

// The journal written anew: its temporary file swapped for a link to a
// user's file between its write and its move over the journal, from the
// Linux side as a process watching the folder could. The user's file stays
// where it is; undo says the journal was lost.
IatPatch* g_flush_patch = nullptr;
std::string g_fresh_journal, g_victim;
BOOL WINAPI FlushThenSwap(HANDLE file) {
  const BOOL ok = g_flush_patch->Original<decltype(&FlushFileBuffers)>()(file);
  // Waits for the flush at which the new journal exists under its temporary name; earlier flushes
  // pass through untouched.
  if (!g_fresh_journal.empty() && FileExists(g_fresh_journal)) {
    const std::string moved = g_fresh_journal + "-moved";
    // The shell gets the three paths as $0, $1 and $2: the new journal is moved aside and a link
    // to the victim takes its name. The last argument holds once both names are there.
    RunUnix("/bin/sh",
            {"-c", "mv \"$0\" \"$1\" && ln -s \"$2\" \"$0\"", UnixPath(g_fresh_journal), UnixPath(moved),
             UnixPath(g_victim)},
            [&] { return FileExists(moved) && FileExists(g_fresh_journal); });
    // Makes the swap happen once, and tells the test that it did.
    g_fresh_journal.clear();
  }
  return ok;
}

TEST_F(RepairUndoTest, LinkSwappedInForTheNewJournalLeavesItsTargetAlone) {
  const TempFolder elsewhere;
  g_victim = elsewhere.Write("victim.txt", std::string("precious"));
  folder_.Write("a.exe.malicious", std::string("a"));
  folder_.Write("b.exe.malicious", std::string("b"));
  folder_.Write("b.exe", std::string("took the name"));  // kept: the journal is written anew
  WriteJournal({{"file a", {FileRenameRecord(Utf8ToWide(folder_.Path() + "\\a.exe"))}, "done"},
                {"file b", {FileRenameRecord(Utf8ToWide(folder_.Path() + "\\b.exe"))}, "done"}});
  IatPatch flush(GetModuleHandleA(nullptr), "kernel32.dll", "FlushFileBuffers",
                 reinterpret_cast<const void*>(&FlushThenSwap));
  ASSERT_TRUE(flush.Active());
  g_flush_patch = &flush;
  // Arms the hook, and only now, after the test's own journal has been written. The name is the
  // one under which undo writes the remaining entries before moving them over the journal.
  g_fresh_journal = options_.journal + ".new";
  EXPECT_EQ(Undo(), kExitError);
  EXPECT_TRUE(g_fresh_journal.empty()) << "the swap happened";
  g_fresh_journal.clear();
  std::ifstream victim(g_victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
  // The files are put back before the journal is rewritten, so a.exe has returned although undo
  // ends with an error.
  EXPECT_TRUE(FileExists(folder_.Path() + "\\a.exe"));
}

// While the Debugger value of a hijack goes, no undo or other repair can
// take the journal's lock: one that did would find the entry with no
// outcome, take it out, and the removal to come could never be undone.
IatPatch* g_delete_value_patch = nullptr;
std::string g_lock_file;
bool g_lock_was_free = false;
LONG WINAPI DeleteValueWithTheLockProbed(HKEY key, const char* name) {
  // Opened with full sharing, so the open itself does not clash with the holder and the lock alone
  // decides. Such locks belong to a handle, which is why this second one is refused even within
  // the same process.
  platform::UniqueFile lock(CreateFileA(g_lock_file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
  OVERLAPPED at = {};
  // Fails at once instead of waiting: the repair that holds the lock is the caller of this very
  // function, so a wait would never end. A lock file that cannot be opened counts as free, since
  // then nobody can be holding it.
  g_lock_was_free =
      !lock || LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
  return g_delete_value_patch->Original<decltype(&RegDeleteValueA)>()(key, name);
}

TEST_F(RepairUndoTest, DebuggerValueGoesUnderTheJournalsLock) {
  // The program is clean, so the repair has to concern the Debugger value that starts it; at the
  // end the file must still be there under its own name.
  const std::string program = folder_.Write("tool.exe", std::string("MZ a clean program"));
  const std::string key =
      "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\victim.exe";
  SetValue(HKEY_LOCAL_MACHINE, key, "Debugger", REG_SZ, program + '\0');
  IatPatch remove(GetModuleHandleA(nullptr), "advapi32.dll", "RegDeleteValueA",
                  reinterpret_cast<const void*>(&DeleteValueWithTheLockProbed));
  ASSERT_TRUE(remove.Active());
  g_delete_value_patch = &remove;
  g_lock_file = options_.journal + ".lock";
  // Starts as true so that the test also fails if the replacement is never called; only a probe
  // that found the lock taken sets it to false.
  g_lock_was_free = true;
  ComPtr<IFileScan> scan;
  (*kernel_)->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put()));
  HostItem finding;
  finding.Integer("Type", VEXA_ITEM_FILE).Text("Filename", program);
  repairer_->RepairFinding(&finding, scan.get());
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, key, "Debugger").present);
  EXPECT_FALSE(g_lock_was_free) << "the value went while another could take the journal";
  EXPECT_EQ(Undo(), kExitClean);
  EXPECT_TRUE(ReadValue(HKEY_LOCAL_MACHINE, key, "Debugger").present);
  EXPECT_TRUE(FileExists(program));
}

}  // namespace
}  // namespace vexa::vexascan
