// The file association steps of mode 2 through the real DLL, on the real
// HKEY_CLASSES_ROOT keys of the throwaway prefix. Each case plants all ten
// open-command keys at once, runs one full check, and reads every key back:
// what the check has no business changing stays byte for byte. The same
// program runs once in the NT personality and once, under a second name,
// in the Windows 9x one (see the CMake file).
#include "tests/checks/check_fixture.h"

#include <tlhelp32.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tests/support/iat_patch.h"
#include "tests/support/item_property.h"

namespace vexa::test {
namespace {

const bool kNtFamily = GetVersion() < 0x80000000u;

// ---- registry contents, read and written byte for byte ----

struct StoredValue {
  std::string name;
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const StoredValue& o) const { return name == o.name && type == o.type && data == o.data; }
};

struct KeyContent {
  bool exists = false;
  std::vector<StoredValue> values;  // sorted by name
  bool operator==(const KeyContent& o) const { return exists == o.exists && values == o.values; }
};

std::ostream& operator<<(std::ostream& out, const KeyContent& content) {
  if (!content.exists) return out << "(no key)";
  out << content.values.size() << " values:";
  for (const StoredValue& v : content.values) {
    out << " [" << v.name << "] type " << v.type << " <";
    for (BYTE b : v.data) out << (b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?');
    out << ">";
  }
  return out;
}

StoredValue Text(const std::string& name, const std::string& text, DWORD type = REG_SZ) {
  return {name, type, std::vector<BYTE>(text.begin(), text.end() + 1) /* with its NUL */};
}
StoredValue Number(const std::string& name, DWORD value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&value);
  return {name, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value)};
}

KeyContent Key(std::vector<StoredValue> values) {
  std::sort(values.begin(), values.end(), [](const StoredValue& a, const StoredValue& b) { return a.name < b.name; });
  return {true, std::move(values)};
}
KeyContent Command(const std::string& text) { return Key({Text("", text)}); }
const KeyContent kNoKey{};

KeyContent ReadKey(const std::string& path) {
  KeyContent content;
  platform::UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return content;
  content.exists = true;
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    std::vector<BYTE> data(65536);
    DWORD dataSize = static_cast<DWORD>(data.size());
    if (RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
    data.resize(dataSize);
    content.values.push_back({name, type, data});
  }
  return Key(content.values);
}

// Makes the key hold exactly content (or removes it with its subkeys).
void PlantKey(const std::string& path, const KeyContent& content) {
  if (!content.exists) {
    const LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
    ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << path << ": " << result;
    return;
  }
  platform::UniqueRegKey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                            nullptr),
            ERROR_SUCCESS)
      << path;
  for (const StoredValue& old : ReadKey(path).values) RegDeleteValueA(key.get(), old.name.c_str());
  for (const StoredValue& v : content.values) {
    ASSERT_EQ(RegSetValueExA(key.get(), v.name.empty() ? nullptr : v.name.c_str(), 0, v.type, v.data.data(),
                             static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS)
        << path << " [" << v.name << "]";
  }
}

// ---- the ten rows as the host sees them ----

struct Row {
  const char* key;
  long subType;  // -1: never reported (restored on the spot)
  long root;
  const wchar_t* description;
  const char* restored;  // REG and HLP
};

constexpr long kClassesRoot = static_cast<long>(0x80000000UL);
enum RowIndex { kChm, kScr, kExe, kCom, kBat, kPif, kTxt, kHta, kReg, kHlp, kRowCount };

const Row kRows[kRowCount] = {
    {"chm.file\\shell\\open\\command", 0, 0, L"修改CHM文件关联的可疑程序", nullptr},
    {"scrfile\\shell\\open\\command", 1, 0, L"修改SCR文件关联的可疑程序", nullptr},
    {"exefile\\shell\\open\\command", 2, kClassesRoot, L"EXE文件关联被修改!", nullptr},
    {"comfile\\shell\\open\\command", 5, kClassesRoot, L"COM文件关联被修改!", nullptr},
    {"batfile\\shell\\open\\command", 6, kClassesRoot, L"BAT文件关联被修改!", nullptr},
    {"piffile\\shell\\open\\command", 7, kClassesRoot, L"PIF文件关联被修改!", nullptr},
    {"txtfile\\shell\\open\\command", 3, kClassesRoot, L"TXT文件关联被修改!", nullptr},
    {"htafile\\shell\\open\\command", 4, kClassesRoot, L"HTA文件关联被修改!", nullptr},
    {"regfile\\shell\\open\\command", -1, 0, nullptr, "REGEDIT.EXE \"%1\""},
    {"hlpfile\\shell\\open\\command", -1, 0, nullptr, "WINHLP32.EXE %1"},
};

// The announced rows, in check order: EXE, COM, BAT, PIF, TXT, HTA.
std::vector<std::string> AnnouncedLocations() {
  std::vector<std::string> locations;
  for (int row : {kExe, kCom, kBat, kPif, kTxt, kHta}) locations.push_back(std::string("HKEY_CLASSES_ROOT\\") + kRows[row].key);
  return locations;
}

// What the check should leave behind for a row.
enum class Outcome {
  Left,      // no finding, key as planted
  Reported,  // a finding, key as planted
  Restored,  // REG, HLP: the default value holds the system's command, nothing else changed
  Created,   // CHM, SCR: a missing key now exists, empty
};

struct RowPlan {
  KeyContent planted;
  Outcome outcome;
};
using Plan = std::vector<RowPlan>;  // kRowCount entries, in row order

KeyContent ExpectedAfter(int row, const RowPlan& plan) {
  switch (plan.outcome) {
    case Outcome::Restored: {
      KeyContent after = plan.planted;
      after.values.erase(std::remove_if(after.values.begin(), after.values.end(),
                                        [](const StoredValue& v) { return v.name.empty(); }),
                         after.values.end());
      after.values.push_back(Text("", kRows[row].restored));
      return Key(after.values);
    }
    case Outcome::Created: return Key({});
    default: return plan.planted;
  }
}

// The folder the platform variables of this personality name, expanded by
// the environment as the engine's own expansion would.
std::string SystemRoot() {
  char expanded[MAX_PATH] = {};
  ExpandEnvironmentStringsA(kNtFamily ? "%SystemRoot%" : "%windir%", expanded, MAX_PATH);
  return expanded;
}
std::string HtaCommand(bool ntForm) {
  return SystemRoot() + (ntForm ? "\\system32" : "\\system") + "\\mshta.exe \"%1\" %*";
}

// Every key holding the command the system installs in this personality.
Plan SystemCommands() {
  Plan plan(kRowCount);
  plan[kChm] = {Command("\"" + SystemRoot() + "\\hh.exe\" %1"), Outcome::Left};
  plan[kScr] = {Command("\"%1\" /S"), Outcome::Left};
  for (int row : {kExe, kCom, kBat, kPif}) plan[row] = {Command("\"%1\" %*"), Outcome::Left};
  plan[kTxt] = {Command("\"" + SystemRoot() + "\\Notepad.exe\" %1"), Outcome::Left};
  plan[kHta] = {Command(HtaCommand(kNtFamily)), Outcome::Left};
  plan[kReg] = {Command("REGEDIT.EXE \"%1\""), Outcome::Left};
  plan[kHlp] = {Command("WINHLP32.EXE %1"), Outcome::Left};
  return plan;
}

struct Finding {
  std::string key;
  IReportItem* item;  // alive only inside the sink's call
};

// ---- the fixture ----

std::vector<DWORD> OwnThreads() {
  std::vector<DWORD> ids;
  platform::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
  }
  return ids;
}

class AssociationCheckTest : public CheckTest {
 protected:
  void SetUp() override {
    for (const Row& row : kRows) saved_.push_back(ReadKey(row.key));
    // The class keys that do not exist yet go again afterwards, with
    // whatever the check or the test created below them.
    for (const Row& row : kRows) {
      const std::string classKey = std::string(row.key).substr(0, std::string(row.key).find('\\'));
      savedClassExists_.push_back(ReadKey(classKey).exists);
    }
    CheckTest::SetUp();
    sink_.afterItemFound = [this](IReportItem* item) { RecordItem(item); };
  }

  void TearDown() override {
    CheckTest::TearDown();
    for (int row = 0; row < kRowCount; ++row) {
      const std::string key = kRows[row].key;
      if (!savedClassExists_[row]) {
        PlantKey(key.substr(0, key.find('\\')), kNoKey);
      } else {
        PlantKey(key, saved_[row]);
      }
      EXPECT_EQ(ReadKey(key), saved_[row]) << key << " was not put back";
    }
  }

  void Plant(const Plan& plan) {
    ASSERT_EQ(plan.size(), static_cast<std::size_t>(kRowCount));
    for (int row = 0; row < kRowCount; ++row) {
      PlantKey(kRows[row].key, plan[row].planted);
      ASSERT_EQ(ReadKey(kRows[row].key), plan[row].planted) << kRows[row].key;
    }
  }

  // Every association item the check reported, checked against its row.
  void RecordItem(IReportItem* item) {
    const std::string key = TextProperty(item, "Key");
    for (int row = 0; row < kRowCount; ++row) {
      if (key != kRows[row].key) continue;
      reportedRows_.push_back(row);
      SCOPED_TRACE(key);
      EXPECT_TRUE(HasInteger(item, "Type", 0));
      EXPECT_TRUE(HasInteger(item, "SubType", kRows[row].subType));
      EXPECT_TRUE(HasInteger(item, "Root", kRows[row].root));
      ASSERT_NE(kRows[row].description, nullptr) << "REG and HLP are never reported";
      EXPECT_TRUE(HasText(item, "Description", kRows[row].description));
      for (const char* empty : {"TrojanName", "Value", "ValueName"}) EXPECT_TRUE(HasText(item, empty, L""));
    }
  }

  // The association locations among the events from index `first` on.
  std::vector<std::string> AssociationLocations(std::size_t first) const {
    std::vector<std::string> locations;
    const std::vector<Event> events = sink_.Events();
    for (std::size_t i = first; i < events.size(); ++i) {
      const Event& e = events[i];
      if (e.kind == EventKind::CheckLocation && e.text.rfind("HKEY_CLASSES_ROOT\\", 0) == 0) locations.push_back(e.text);
    }
    return locations;
  }

  void ExpectKeysAfter(const Plan& plan) {
    for (int row = 0; row < kRowCount; ++row) {
      EXPECT_EQ(ReadKey(kRows[row].key), ExpectedAfter(row, plan[row])) << kRows[row].key;
    }
  }

  // Plants, runs mode 2 to its end, and checks the items, the location
  // events and every key.
  void RunPlan(const Plan& plan) {
    Plant(plan);
    reportedRows_.clear();
    const std::size_t first = sink_.Events().size();
    RunToEnd(VEXA_CHECK_CONFIGURATION);
    std::vector<int> expected;
    for (int row = 0; row < kRowCount; ++row) {
      if (plan[row].outcome == Outcome::Reported) expected.push_back(row);
    }
    EXPECT_EQ(reportedRows_, expected) << "rows reported, in check order";
    EXPECT_EQ(AssociationLocations(first), AnnouncedLocations());
    ExpectKeysAfter(plan);
  }

  std::vector<KeyContent> saved_;
  std::vector<bool> savedClassExists_;
  std::vector<int> reportedRows_;
};

TEST_F(AssociationCheckTest, RunsInTheExpectedPersonality) {
#ifdef VEXA_TEST_WIN9X_PERSONALITY
  EXPECT_FALSE(kNtFamily) << "the 9x copy needs the win98 version setting of its name";
#else
  EXPECT_TRUE(kNtFamily);
#endif
}

TEST_F(AssociationCheckTest, TheSystemsOwnCommandsAreLeftAlone) { RunPlan(SystemCommands()); }

TEST_F(AssociationCheckTest, AcceptedVariantsAreLeftAlone) {
  Plan plan = SystemCommands();
  plan[kChm].planted = Command("HH.EXE %1");
  plan[kScr].planted = Command("\"%1\" /s");
  plan[kExe].planted = Command("%1 %*");
  plan[kPif].planted = Key({Text("", "%1 %*"), Text("IsolatedCommand", "\"%1\" %*")});
  plan[kTxt].planted = Command("\"D:\\TOOLS\\EDIT.EXE\" %1");
  plan[kHta].planted = Command(HtaCommand(kNtFamily) + " /x");
  plan[kReg].planted = Command("\"C:\\Program Files\\RegTool\\rt.exe\" \"%1\"");
  plan[kHlp].planted = Command("winhlp32.exe %1");
  RunPlan(plan);
}

TEST_F(AssociationCheckTest, TamperedCommandsAreReportedAndRegAndHelpRestored) {
  Plan plan(kRowCount);
  // Wine's own CHM command quotes %1, which the system's does not.
  plan[kChm] = {Command("\"" + SystemRoot() + "\\hh.exe\" \"%1\""), Outcome::Reported};
  plan[kScr] = {Command("\"%1\""), Outcome::Reported};
  plan[kExe] = {Command("\"%1\"  %*"), Outcome::Reported};  // two blanks
  plan[kCom] = {Key({}), Outcome::Reported};                // no value at all
  plan[kBat] = {Command("C:\\EVIL.EXE \"%1\" %*"), Outcome::Reported};
  // A named value that looks right does not stand in for the missing
  // default value the shell runs.
  plan[kPif] = {Key({Text("IsolatedCommand", "\"%1\" %*")}), Outcome::Reported};
  plan[kTxt] = {Command(SystemRoot() + "\\EVIL.EXE %1"), Outcome::Reported};
  plan[kHta] = {Command(HtaCommand(!kNtFamily)), Outcome::Reported};  // the other family's form
  plan[kReg] = {Key({Text("", "C:\\X\\EVIL.EXE"), Text("Other", "kept")}), Outcome::Restored};
  plan[kHlp] = {Command("C:\\EVIL.EXE %1"), Outcome::Restored};
  RunPlan(plan);
}

TEST_F(AssociationCheckTest, CommandsInTheSystemFoldersOrWithoutAFolder) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  Plan plan = SystemCommands();
  plan[kChm] = {kNoKey, Outcome::Created};
  plan[kScr] = {kNoKey, Outcome::Created};
  plan[kExe] = {Key({Number("", 1)}), Outcome::Reported};                                   // not a text
  plan[kCom] = {Command("\"%1\" %*" + std::string(1100, ' ')), Outcome::Reported};          // longer than read
  plan[kBat] = {kNoKey, Outcome::Left};
  plan[kPif] = {Command(""), Outcome::Reported};
  plan[kTxt] = {Command(std::string(system) + "\\EVIL.EXE %1"), Outcome::Reported};
  plan[kHta] = {Command("\"" + HtaCommand(kNtFamily) + "\""), Outcome::Left};  // still contains the form
  plan[kReg] = {Command(std::string(system) + "\\EVIL.EXE \"%1\""), Outcome::Restored};
  plan[kHlp] = {Key({Text("Other", "kept")}), Outcome::Restored};  // no default value
  RunPlan(plan);

  plan = SystemCommands();
  plan[kTxt] = {Command("EVIL.EXE %1"), Outcome::Reported};
  plan[kReg] = {Key({}), Outcome::Restored};
  plan[kHlp] = {Command("WINHLP32.EXE %1"), Outcome::Left};
  RunPlan(plan);

  plan[kTxt] = {Command(""), Outcome::Reported};
  plan[kReg] = {Command("regedit.exe \"%1\""), Outcome::Left};
  RunPlan(plan);
}

// Opening an HKEY_CLASSES_ROOT key for writing fails, as for a user who may
// read the keys but not change them.
using OpenKey = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
using CreateKey = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
OpenKey g_openKey = nullptr;
constexpr REGSAM kWriting = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

LONG WINAPI ReadOnlyOpen(HKEY parent, LPCSTR path, DWORD options, REGSAM rights, PHKEY key) {
  if (parent == HKEY_CLASSES_ROOT && (rights & kWriting)) return ERROR_ACCESS_DENIED;
  return g_openKey(parent, path, options, rights, key);
}
LONG WINAPI ReadOnlyCreate(HKEY parent, LPCSTR path, DWORD reserved, LPSTR cls, DWORD options, REGSAM rights,
                           LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition) {
  if (parent == HKEY_CLASSES_ROOT && (rights & kWriting)) return ERROR_ACCESS_DENIED;
  return RegCreateKeyExA(parent, path, reserved, cls, options, rights, security, key, disposition);
}

TEST_F(AssociationCheckTest, KeysThatCannotBeWrittenAreStillJudged) {
  IatPatch open(VexaDll::Shared().module(), "ADVAPI32.dll", "RegOpenKeyExA", reinterpret_cast<const void*>(&ReadOnlyOpen));
  IatPatch create(VexaDll::Shared().module(), "ADVAPI32.dll", "RegCreateKeyExA",
                  reinterpret_cast<const void*>(&ReadOnlyCreate));
  ASSERT_TRUE(open.Active());
  g_openKey = open.Original<OpenKey>();
  Plan plan = SystemCommands();
  plan[kChm] = {kNoKey, Outcome::Left};  // cannot be created
  plan[kScr] = {Command("\"%1\""), Outcome::Reported};
  plan[kExe] = {Command("C:\\EVIL.EXE"), Outcome::Reported};
  plan[kReg] = {Command("C:\\X\\EVIL.EXE"), Outcome::Left};  // cannot be restored
  plan[kHlp] = {Key({}), Outcome::Left};
  RunPlan(plan);
}

// Without a sink nothing is announced or reported, but REG and HLP are
// still put right.
TEST_F(AssociationCheckTest, RegAndHelpAreRestoredWithoutASink) {
  Plan plan = SystemCommands();
  plan[kExe].planted = Command("C:\\EVIL.EXE");
  plan[kReg] = {Command("C:\\X\\EVIL.EXE"), Outcome::Restored};
  plan[kHlp] = {Command("C:\\EVIL.EXE %1"), Outcome::Restored};
  Plant(plan);
  kernel_->SetEventSink(nullptr);
  const std::vector<DWORD> before = OwnThreads();
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_CONFIGURATION), S_OK);
  for (DWORD id : OwnThreads()) {
    if (std::find(before.begin(), before.end(), id) != before.end()) continue;
    platform::UniqueKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
    if (thread) {
      ASSERT_EQ(WaitForSingleObject(thread.get(), kCheckTimeout), WAIT_OBJECT_0);
    }
  }
  EXPECT_EQ(check_->StopCheck(), E_FAIL) << "the check had not ended";
  EXPECT_TRUE(sink_.Events().empty());
  ExpectKeysAfter(plan);
}

// Takes a variable out of the process's environment for a while.
class MissingVariable {
 public:
  explicit MissingVariable(const char* name) : name_(name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    if (length > 0 && length < MAX_PATH) kept_ = value;
    SetEnvironmentVariableA(name, nullptr);
  }
  ~MissingVariable() {
    if (kept_) SetEnvironmentVariableA(name_, kept_->c_str());
  }
  bool WasSet() const { return kept_.has_value(); }

 private:
  const char* name_;
  std::optional<std::string> kept_;
};

// A variable the environment lacks leaves the CHM and HTA commands without
// a form to compare with: not judged.
TEST_F(AssociationCheckTest, UndefinedSystemRootLeavesChmAndHtaUnjudged) {
  Plan plan = SystemCommands();
  plan[kChm].planted = Command("C:\\EVIL.EXE %1");
  plan[kHta].planted = Command("C:\\EVIL.EXE %1");
  const MissingVariable missing(kNtFamily ? "SystemRoot" : "windir");
  ASSERT_TRUE(missing.WasSet());
  RunPlan(plan);
}

}  // namespace
}  // namespace vexa::test
