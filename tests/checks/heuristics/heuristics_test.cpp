// Mode 4 through the real DLL, in a prefix of its own (drive_prefix.sh):
// files planted in drive roots, in the documents, system and Windows
// folders, and Image File Execution Options entries, and what the four
// heuristics report about them before the two folder walks.
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/checks/check_fixture.h"
#include "tests/support/iat_patch.h"
#include "tests/support/temp_folder.h"

namespace vexa::test {
namespace {

// The texts of the heuristics, GBK.
const std::string kCheckingRootEntry = "\xd5\xfd\xd4\xda\xbc\xec\xb2\xe9\xb8\xf9\xc4\xbf\xc2\xbc\xce\xc4\xbc\xfe ";
// The trailing space belongs to the text: the drive name, such as "C:", is appended directly to
// it.
const std::string kCheckingDrive = "\xd5\xfd\xd4\xda\xbc\xec\xb2\xe9\xc7\xfd\xb6\xaf\xc6\xf7 ";
// Common head of the four heuristic texts below. They are compared byte for byte with a finding's
// TrojanName, so the space after the colon counts.
const std::string kMaybeMalicious = "\xbf\xc9\xc4\xdc\xca\xc7\xb6\xf1\xd2\xe2\xb3\xcc\xd0\xf2: ";
const std::string kRootLookAlike =
    kMaybeMalicious +
    "\xb4\xe6\xd4\xda\xd3\xda\xb8\xf9\xc4\xbf\xc2\xbc\xba\xcd\xcf\xb5\xcd\xb3\xc4\xbf\xc2\xbc\xb5\xc4\xcd\xac\xc3\xfb"
    "\xce\xc4\xbc\xfe";
const std::string kDeceptive =
    kMaybeMalicious +
    "\xb4\xf8\xd3\xd0\xc6\xdb\xc6\xad\xd0\xd4\xc0\xa9\xd5\xb9\xc3\xfb\xb5\xc4\xbf\xc9\xd6\xb4\xd0\xd0\xce\xc4\xbc\xfe";
// The literal is broken before "Autorun.inf" because a hex escape takes in every hex digit that
// follows it, and "A" is one. Joined together, the last escape would run on into the name.
const std::string kAutorun = kMaybeMalicious +
                             "\xb1\xbe\xb5\xd8\xc7\xfd\xb6\xaf\xc6\xf7\xb8\xf9\xc4\xbf\xc2\xbc\xb7\xa2\xcf\xd6"
                             "Autorun.inf"
                             "\xce\xc4\xbc\xfe";
const std::string kHijack =
    kMaybeMalicious +
    "\xb6\xaf\xcc\xac\xcc\xe6\xbb\xbb\xbf\xc9\xd6\xb4\xd0\xd0\xce\xc4\xbc\xfe\xb5\xc4\xce\xb4\xd6\xaa\xb3\xcc\xd0\xf2";
// The name a finding carries when the signature matches the file's content. The tests expect it in
// place of the heuristic's own text, also for files whose name or registry entry is suspicious.
const std::string kEicarName = "EICAR-Test-File";
const std::string kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
// GBK: 测试 ("test"), 报告 ("report").
const std::string kTest = "\xb2\xe2\xca\xd4";
const std::string kReport = "\xb1\xa8\xb8\xe6";

// Relative to HKEY_LOCAL_MACHINE. Planted creates and deletes its entries under this key, and the
// order test enumerates it.
constexpr char kImageFileExecutionOptions[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";

// The order matters: the expected locations are built from it, and the stop test takes "E:" as the
// last drive to be announced.
const std::vector<std::string> kFixedDrives = {"C:", "D:", "E:"};
// Files planted on these drives must produce no finding. SetUp confirms that F: is a CD-ROM and G:
// a network drive.
const std::vector<std::string> kOtherDrives = {"A:", "B:", "F:", "G:"};

// Returns the path without a trailing backslash, so that callers can append "\\name". If the
// lookup fails the buffer stays empty and so does the result, which SetUp turns into a failure.
std::string DocumentsFolder() {
  char folder[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PERSONAL, FALSE);
  std::string path = folder;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// Every entry of a listing, as the platform gives them.
std::vector<std::string> EntriesOf(const std::string& folder, bool filesOnly) {
  // Names come back in listing order, without their folder. A listing that cannot be opened gives
  // an empty vector, the same as a folder with nothing to report. With filesOnly false nothing is
  // filtered, not even "." and ".." where the listing has them.
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  platform::UniqueFind listing(FindFirstFileA((folder + "\\*.*").c_str(), &entry));
  if (!listing) return names;
  do {
    if (!filesOnly || !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
  } while (FindNextFileA(listing.get(), &entry));
  return names;
}

// Files, folders and Image File Execution Options entries the test made,
// removed in reverse order when it ends.
class Planted {
 public:
  Planted() = default;
  Planted(const Planted&) = delete;
  Planted& operator=(const Planted&) = delete;
  ~Planted() {
    // Each entry is deleted by its name relative to the options key, which is opened anew for
    // every one, so a failed open skips only that entry.
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
      platform::UniqueRegKey options;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kImageFileExecutionOptions, 0, KEY_ALL_ACCESS, options.put()) == 0) {
        RegDeleteKeyA(options.get(), it->c_str());
      }
    }
    // Reverse order empties a folder before its own turn comes: "D:\\Dbg Folder" is planted before
    // the file inside it, and RemoveDirectoryA refuses a folder that still has content.
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
      // DeleteFileA refuses read-only files, so the attributes are reset first. It also fails on a
      // directory, and that failure is what leads to RemoveDirectoryA.
      SetFileAttributesA(it->c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileA(it->c_str())) RemoveDirectoryA(it->c_str());
    }
  }

  std::string File(const std::string& path, const std::string& bytes = "plain text\r\n") {
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns void.
    // The path is recorded even after a failed write, so a partly written file is removed too.
    EXPECT_TRUE(WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) << path;
    paths_.push_back(path);
    return path;
  }
  std::string Folder(const std::string& path) {
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    paths_.push_back(path);
    return path;
  }
  // An Image File Execution Options entry, with a "Debugger" text unless
  // the value is null.
  void Debugger(const std::string& program, const char* value, DWORD type = REG_SZ) {
    const std::string path = std::string(kImageFileExecutionOptions) + "\\" + program;
    platform::UniqueRegKey key;
    // A failed ASSERT leaves only this method; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    // Recorded as soon as the key exists and before its value is written, so the destructor
    // removes the key even if setting the value fails.
    keys_.push_back(program);
    if (!value) return;
    if (type == REG_DWORD) {
      // For REG_DWORD the text argument only has to be non-null. Its content is ignored and the
      // number 1 is stored.
      const DWORD number = 1;
      ASSERT_EQ(RegSetValueExA(key.get(), "Debugger", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                               sizeof number),
                ERROR_SUCCESS);
      return;
    }
    // The length includes the terminating zero, as the registry expects for string types.
    // REG_EXPAND_SZ text is stored as given, with its percent signs unexpanded.
    ASSERT_EQ(RegSetValueExA(key.get(), "Debugger", 0, type, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
  }

 private:
  std::vector<std::string> paths_;
  std::vector<std::string> keys_;
};

// One reported item reduced to what the tests compare. The ordering, filename first and then
// trojanName, exists so that groups can be sorted before comparison.
struct Finding {
  std::string filename;
  std::string trojanName;
  bool operator<(const Finding& o) const { return std::tie(filename, trojanName) < std::tie(o.filename, o.trojanName); }
  bool operator==(const Finding& o) const { return filename == o.filename && trojanName == o.trojanName; }
};

// gtest finds this by argument-dependent lookup and uses it to print mismatches readably instead
// of as raw bytes.
void PrintTo(const Finding& f, std::ostream* os) { *os << "{" << f.filename << ", " << f.trojanName << "}"; }

// Keeps the order of the events, which the tests rely on to tell one heuristic's findings from the
// next one's.
std::vector<Finding> Findings(const std::vector<Event>& events) {
  std::vector<Finding> found;
  for (const Event& e : events) {
    if (e.kind == EventKind::ItemFound) found.push_back({e.text, e.trojanName});
  }
  return found;
}

std::vector<std::string> Locations(const std::vector<Event>& events) {
  std::vector<std::string> texts;
  for (const Event& e : events) {
    if (e.kind == EventKind::CheckLocation) texts.push_back(e.text);
  }
  return texts;
}

// A text shorter than head compares unequal, so it gives false without any length check.
bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

class HeuristicsTest : public CheckTest {
 protected:
  void SetUp() override {
    // The prefix of drive_prefix.sh: its own HOME (the documents folder
    // links into it) and its own drives; never a user's.
    char drives[MAX_PATH] = {};
    // Checked before anything else: a fatal failure in SetUp keeps gtest from running the test
    // body, so nothing is planted on the drives of a machine that was not prepared. An unset
    // variable returns 0; the value itself is not used.
    ASSERT_GT(GetEnvironmentVariableA("VEXA_DRIVES", drives, MAX_PATH), 0u) << "run through drive_prefix.sh";
    // 3 is DRIVE_FIXED. GetDriveTypeA wants a root path, hence the added backslash.
    for (const std::string& drive : kFixedDrives) ASSERT_EQ(GetDriveTypeA((drive + "\\").c_str()), 3u) << drive;
    ASSERT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_CDROM));
    ASSERT_EQ(GetDriveTypeA("G:\\"), static_cast<UINT>(DRIVE_REMOTE));
    ASSERT_EQ(GetDriveTypeA("Z:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    CheckTest::SetUp();
    // The signatures are the DLL's, process-wide: loaded once.
    static const HRESULT loaded = kernel_->LoadLibraryFile((ProgramFolder() + "\\trojan.lib").c_str());
    // The static keeps the result of the first load, so if that load failed, every later test of
    // this fixture in the same process fails at this point too.
    ASSERT_EQ(loaded, S_OK);
    documents_ = DocumentsFolder();
    ASSERT_FALSE(documents_.empty());
  }

  std::string documents_;
};

// Builds the full list of expected locations from the test's own directory listings and compares
// it with the recorded one. The listings are taken after the check, while the planted files still
// exist.
TEST_F(HeuristicsTest, CleanSystemGivesEveryLocationAndNoFinding) {
  Planted planted;
  planted.File("D:\\readme.txt");
  planted.Folder("D:\\data");
  planted.File(documents_ + "\\letter.doc");

  RunToEnd(VEXA_CHECK_FILE_SYSTEM);

  const std::vector<Event> events = sink_.Events();
  EXPECT_EQ(Findings(events), std::vector<Finding>{});
  // Root look-alikes: one location per root entry of every fixed drive;
  // deceptive names: one per file of the roots, the documents, system and
  // Windows folders; autorun.inf: one per fixed drive. In this order.
  std::vector<std::string> expected;
  for (const std::string& drive : kFixedDrives) {
    for (const std::string& name : EntriesOf(drive, false)) expected.push_back(kCheckingRootEntry + drive + "\\" + name);
  }
  // Splits the expected list in two: the root look-alike locations lie before this index, the
  // deceptive-name and autorun.inf locations from it on.
  const std::size_t rootEntries = expected.size();
  std::vector<std::string> folders;
  for (const std::string& drive : kFixedDrives) folders.push_back(drive);
  for (const std::string& folder : {documents_, SystemFolder(), WindowsFolder()}) folders.push_back(folder);
  for (const std::string& folder : folders) {
    for (const std::string& name : EntriesOf(folder, true)) expected.push_back(folder + "\\" + name);
  }
  for (const std::string& drive : kFixedDrives) expected.push_back(kCheckingDrive + drive);
  const std::vector<std::string> locations = Locations(events);
  // Fatal, because the iterator arithmetic below uses offsets computed from expected on locations
  // as well.
  ASSERT_EQ(locations.size(), expected.size());
  // Within a listing the platform's order holds; across steps and places, ours.
  EXPECT_TRUE(std::is_permutation(locations.begin(), locations.begin() + rootEntries, expected.begin()));
  EXPECT_TRUE(std::is_permutation(locations.begin() + rootEntries, locations.end(), expected.begin() + rootEntries));
  // The permutation checks would accept the drive lines anywhere in the second part. This pins
  // them to the last three places, one per fixed drive, in the order C:, D:, E:.
  EXPECT_TRUE(std::equal(locations.end() - 3, locations.end(), expected.end() - 3));
  EXPECT_NE(std::find(locations.begin(), locations.end(), kCheckingRootEntry + "D:\\data"), locations.end());
  EXPECT_NE(std::find(locations.begin(), locations.end(), "D:\\readme.txt"), locations.end());
  EXPECT_NE(std::find(locations.begin(), locations.end(), documents_ + "\\letter.doc"), locations.end());
  // The walks come after every location.
  const auto lastLocation = std::find_if(events.rbegin(), events.rend(), [](const Event& e) {
    return e.kind == EventKind::CheckLocation;
  });
  const auto firstScan = std::find_if(events.begin(), events.end(), [](const Event& e) {
    return e.kind == EventKind::ScanFile;
  });
  ASSERT_NE(firstScan, events.end());
  // Turns the reverse iterator into a forward index. With 10 events and the last location at index
  // 6, lastLocation is rbegin() + 3, rend() - lastLocation is 7, and subtracting 1 gives 6.
  EXPECT_LT(events.rend() - lastLocation - 1, firstScan - events.begin());
  EXPECT_EQ(sink_.Completes(), 1);
}

// Plants matching and near-miss cases for all four heuristics at once, then requires exactly the
// expected findings. An entry planted here but absent from the expected groups is a negative case.
TEST_F(HeuristicsTest, EachHeuristicReportsItsFindingWithItsText) {
  Planted planted;
  const std::string system = SystemFolder();
  // Root look-alikes, against the system folder's programs (in their own
  // letter case) and the Windows folder's.
  planted.File(system + "\\VEXAUPPER.EXE");
  planted.File(system + "\\vexalower.exe");
  planted.File(system + "\\" + kTest + ".exe");
  // Nothing plants notepad.exe, regedit.exe or winhelp.exe in the system or Windows folder, so the
  // expected findings depend on the prefix already having them there.
  planted.File("D:\\notepad.exe");
  planted.File("E:\\NOTEPAD.EXE");
  planted.File("D:\\regedit.exe");
  planted.File("D:\\vexaupper.exe");  // the system's name ends in ".EXE": not a program name
  planted.File("E:\\VEXALOWER.EXE");
  planted.File("D:\\" + kTest + ".EXE");
  planted.Folder("E:\\winhelp.exe");  // folders in the root count too
  planted.File("D:\\notepad.txt");
  // Deceptive double extensions: report.doc.exe and its look-alikes.
  planted.File(documents_ + "\\report.doc.exe");
  planted.File(documents_ + "\\report.exe");
  planted.File(documents_ + "\\report.doc");
  // Only the last extension makes a file executable, so this one, ending in ".doc", must not be
  // reported.
  planted.File(documents_ + "\\report.exe.doc");
  planted.File(documents_ + "\\" + kReport + ".JPG.scr");
  // Deceptive by name and also a signature match: the expected result is one finding under the
  // signature's name, not two.
  planted.File(documents_ + "\\invoice.txt.exe", kEicar);
  // Unlike in the root look-alike check, a folder does not count here.
  planted.Folder(documents_ + "\\album.jpg.exe");
  planted.File("E:\\movie.avi.com");
  // autorun.inf: a file on D:, a folder on E:.
  planted.File("D:\\autorun.inf", "[autorun]\r\nopen=notepad.exe\r\n");
  planted.Folder("E:\\autorun.inf");
  // Drives that are never looked at.
  for (const std::string& drive : kOtherDrives) {
    planted.File(drive + "\\notepad.exe");
    planted.File(drive + "\\autorun.inf");
    planted.File(drive + "\\song.mp3.exe");
  }
  // Debuggers: tools, programs as paths and as names, the test signature.
  planted.Folder("D:\\Dbg Folder");
  planted.File("D:\\Dbg Folder\\Eicar Debugger.exe", kEicar);
  planted.Debugger("vexa-tool1.exe", "ntsd -d");
  planted.Debugger("vexa-tool2.exe", "\"C:\\Program Files\\Sysinternals\\PROCEXP.EXE\" /e");
  planted.Debugger("vexa-path.exe", "C:\\Evil\\Hijack.EXE -x");
  planted.Debugger("vexa-quoted.exe", "\"D:\\Dbg Folder\\Eicar Debugger.exe\" -p");
  // A bare name that can be found is reported with its full path; the next entry, which cannot be
  // found, is reported as the lower-cased name alone.
  planted.Debugger("vexa-found.exe", "notepad.exe");
  planted.Debugger("vexa-lost.exe", "NoSuchDebugger.exe /x");
  planted.Debugger("vexa-expand.exe", "%SystemRoot%\\evil.exe", REG_EXPAND_SZ);
  // The value has 13 + 1500 + 1 = 1514 characters, far more than MAX_PATH, yet the program ends at
  // the first space: "d:\\padded.exe".
  planted.Debugger("vexa-padded.exe", ("D:\\Padded.exe" + std::string(1500, ' ') + "x").c_str());
  planted.Debugger("vexa-gbk.exe", ("D:\\" + kTest + "\\Hijack.EXE").c_str());
  // The program part ends at the first space, so a leading space leaves it empty. This entry, the
  // numeric one and the one without a value must give no finding.
  planted.Debugger("vexa-blank.exe", " leading.exe");
  planted.Debugger("vexa-number.exe", "", REG_DWORD);
  planted.Debugger("vexa-none.exe", nullptr);

  RunToEnd(VEXA_CHECK_FILE_SYSTEM);

  char notepad[MAX_PATH] = {};
  // Looked up at run time because the location depends on the installation. The path is compared
  // in the letter case the search returns, not lower-cased like the other debugger programs.
  ASSERT_GT(SearchPathA(nullptr, "notepad.exe", nullptr, MAX_PATH, notepad, nullptr), 0u);
  // By heuristic, in the order the mode runs them.
  const std::vector<std::vector<Finding>> expected = {
      {{"D:\\notepad.exe", kRootLookAlike},
       {"D:\\regedit.exe", kRootLookAlike},
       {"D:\\" + kTest + ".EXE", kRootLookAlike},
       {"E:\\NOTEPAD.EXE", kRootLookAlike},
       {"E:\\VEXALOWER.EXE", kRootLookAlike},
       {"E:\\winhelp.exe", kRootLookAlike}},
      {{"E:\\movie.avi.com", kDeceptive},
       {documents_ + "\\report.doc.exe", kDeceptive},
       {documents_ + "\\" + kReport + ".JPG.scr", kDeceptive},
       {documents_ + "\\invoice.txt.exe", kEicarName}},
      {{"D:\\autorun.inf", kAutorun}},
      {{"c:\\evil\\hijack.exe", kHijack},
       {"d:\\dbg folder\\eicar debugger.exe", kEicarName},
       {notepad, kHijack},
       {"nosuchdebugger.exe", kHijack},
       {"%systemroot%\\evil.exe", kHijack},
       {"d:\\padded.exe", kHijack},
       {"d:\\" + kTest + "\\hijack.exe", kHijack}},
  };
  const std::vector<Finding> found = Findings(sink_.Events());
  // Start of the current group within found. With groups of 6, 4, 1 and 7 findings it moves
  // through 0, 6, 10 and 11 and ends at 18.
  std::size_t next = 0;
  for (const std::vector<Finding>& group : expected) {
    ASSERT_LE(next + group.size(), found.size());
    std::vector<Finding> got(found.begin() + next, found.begin() + next + group.size());
    // Order inside a group follows directory or registry enumeration, so both sides are sorted.
    // The order of the groups themselves is still enforced, because each one is cut from its own
    // range.
    std::sort(got.begin(), got.end());
    std::vector<Finding> want = group;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    next += group.size();
  }
  EXPECT_EQ(next, found.size()) << "nothing else is reported";
  EXPECT_EQ(sink_.Completes(), 1);
}

// Reads the entries in registry order and expects the findings in exactly the reverse. The
// enumeration takes in every entry under the key, so one left over from elsewhere would break the
// comparison.
TEST_F(HeuristicsTest, DebuggerEntriesAreCheckedFromTheLastToTheFirst) {
  Planted planted;
  for (const char* name : {"vexa-a.exe", "vexa-b.exe", "vexa-c.exe"}) {
    planted.Debugger(name, (std::string("C:\\Evil\\") + name).c_str());
  }
  std::vector<std::string> enumerated;
  {
    platform::UniqueRegKey options;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kImageFileExecutionOptions, 0, KEY_READ, options.put()), 0);
    char name[256];
    DWORD size = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(options.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) == 0; ++i) {
      // Reported programs are lower-cased, so the enumerated names must be too.
      CharLowerA(name);
      enumerated.push_back(std::string("c:\\evil\\") + name);
      // RegEnumKeyExA overwrites size with the length of the name it returned. Without the reset,
      // a longer name after a shorter one would not fit and the loop would end early.
      size = sizeof name;
    }
  }
  RunToEnd(VEXA_CHECK_FILE_SYSTEM);

  std::vector<std::string> reported;
  for (const Finding& f : Findings(sink_.Events())) reported.push_back(f.filename);
  EXPECT_EQ(reported, std::vector<std::string>(enumerated.rbegin(), enumerated.rend()));
}

// Write access to a key is what a limited user lacks: refused here for
// every key the DLL opens.
test::IatPatch* g_regOpen = nullptr;
LONG WINAPI OpenForReadingOnly(HKEY parent, LPCSTR path, DWORD options, REGSAM rights, PHKEY key) {
  // KEY_ALL_ACCESS contains both of these rights and is refused, while KEY_READ contains neither
  // and passes through to the real function.
  if (rights & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  return g_regOpen->Original<decltype(&RegOpenKeyExA)>()(parent, path, options, rights, key);
}

TEST_F(HeuristicsTest, DebuggersAreCheckedWithoutWriteAccess) {
  Planted planted;
  planted.Debugger("vexa-limited.exe", "C:\\Evil\\Limited.exe");
  IatPatch patch(VexaDll::Shared().module(), "ADVAPI32.dll", "RegOpenKeyExA",
                 reinterpret_cast<const void*>(&OpenForReadingOnly));
  ASSERT_TRUE(patch.Active());
  // Must be set before the check starts, since the replacement reaches the real RegOpenKeyExA
  // through this pointer.
  g_regOpen = &patch;

  RunToEnd(VEXA_CHECK_FILE_SYSTEM);

  EXPECT_EQ(Findings(sink_.Events()), (std::vector<Finding>{{"c:\\evil\\limited.exe", kHijack}}));
}

// A stop requested from inside each step: the heuristics run to their end,
// the walks stop before their first file, and the check still completes.
TEST_F(HeuristicsTest, StopDuringAnyStepEndsTheModeWithCheckComplete) {
  Planted planted;
  planted.File("D:\\readme.txt");
  planted.Debugger("vexa-stop.exe", "C:\\Evil\\Stop.exe");
  // The trigger picks the event at which the stop is requested, and the same predicate later finds
  // that event again in the recorded list.
  struct Case {
    const char* step;
    std::function<bool(const Event&)> trigger;
    std::size_t scansAfterStop;  // OnScanFile events at or after the trigger
  };
  // The steps are told apart by their texts. The look-alike step announces a root entry behind its
  // own prefix, so the bare "D:\\readme.txt" first appears in the deceptive-name step. The last
  // case expects 1 because its trigger is itself an OnScanFile and is counted.
  const std::vector<Case> cases = {
      {"root look-alikes", [](const Event& e) { return StartsWith(e.text, kCheckingRootEntry); }, 0},
      {"deceptive names", [](const Event& e) { return e.text == "D:\\readme.txt"; }, 0},
      {"autorun.inf", [](const Event& e) { return StartsWith(e.text, kCheckingDrive); }, 0},
      {"debugger hijack", [](const Event& e) { return e.kind == EventKind::ItemFound; }, 0},
      {"system folder walk", [](const Event& e) { return e.kind == EventKind::ScanFile; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    bool stopped = false;
    sink_.afterEvent = [&](const Event& e) {
      // Only the first matching event requests the stop; later matches in the same run are
      // ignored.
      if (!stopped && e.kind != EventKind::CheckComplete && c.trigger(e)) {
        stopped = true;
        check_->StopCheck();  // from the worker: signals and returns
      }
    };
    // The sink keeps its events across the cases, so this marks where the present run begins.
    const std::size_t before = sink_.Events().size();
    RunToEnd(VEXA_CHECK_FILE_SYSTEM);
    // The callback holds references to this iteration's locals and must not outlive them.
    sink_.afterEvent = nullptr;

    const std::vector<Event> all = sink_.Events();
    const std::vector<Event> events(all.begin() + before, all.end());
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, EventKind::CheckComplete);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const Event& e) { return e.kind == EventKind::CheckComplete; }),
              1);
    const auto trigger = std::find_if(events.begin(), events.end(), c.trigger);
    // Counts from the trigger event onward, the trigger included.
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(trigger, events.end(),
                                                     [](const Event& e) { return e.kind == EventKind::ScanFile; })),
              c.scansAfterStop);
    // The heuristics after the stop still ran: the last drive and the hijack.
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const Event& e) { return e.text == kCheckingDrive + "E:"; }),
              events.end());
    // The hijack finding is expected in every case, even when the stop came during the first
    // heuristic: a stop cuts short the folder walks, not the heuristics.
    EXPECT_EQ(Findings(events), (std::vector<Finding>{{"c:\\evil\\stop.exe", kHijack}}));
  }
}

}  // namespace
}  // namespace vexa::test
