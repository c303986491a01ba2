// The Run key checks through a full system check: which values are stored,
// how a running entry is judged, the scan of the targets, and the order of
// the reports.
#include <gmock/gmock.h>

#include "tests/checks/startup/startup_fixture.h"

namespace vexa::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Seven locations for six checks: HKCU Run is announced first for the snapshot and again at the
// end for its own check. With no entries set, the locations still appear but no item does.
TEST_F(StartupCheckTest, LocationsOfTheSnapshotAndTheSixChecksInOrder) {
  const std::vector<StartupEvent> events = RunStartupCheck();
  EXPECT_THAT(Locations(events),
              ElementsAre("HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run", "Win.ini/Windows/Run",
                          "Win.ini/windows/load", "System.ini/Boot/Shell",
                          "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/Run",
                          "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/runservices",
                          "HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run"));
  EXPECT_THAT(Items(events), IsEmpty());
}

// Every value names the same running program in the Windows folder, so each one that is stored
// must be reported. A value missing from the items was therefore refused for its type or size, not
// for its text.
TEST_F(StartupCheckTest, OnlyTextValuesThatFitWithTheirNulAreStored) {
  Run(WindowsFolder() + "\\FOO.EXE");
  const std::string target = "C:\\WINDOWS\\FOO.EXE";
  const DWORD number = 1;
  runKeys_.SetRaw(RunKey::HklmRun, "number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4));
  runKeys_.SetRaw(RunKey::HklmRun, "bytes", REG_BINARY, target + '\0');
  runKeys_.SetRaw(RunKey::HklmRun, "list", REG_MULTI_SZ, target + '\0' + '\0');
  // The target has 18 characters, so 1006 spaces make 1024, and the NUL makes one byte too many.
  runKeys_.Set(RunKey::HklmRun, "too long", target + std::string(1024 - target.size(), ' '));  // 1025 bytes
  // 1024 bytes would fit, but none of them is a NUL.
  runKeys_.SetRaw(RunKey::HklmRun, "unterminated", REG_SZ, target + std::string(1024 - target.size(), ' '));
  const std::string longest = target + std::string(1023 - target.size(), ' ');  // 1024 bytes with the NUL
  runKeys_.Set(RunKey::HklmRun, "longest", longest);
  // REG_EXPAND_SZ counts as text, but its variables are not expanded: the report shows %TMP%
  // upper-cased, not a folder.
  runKeys_.SetRaw(RunKey::HklmRun, "expandable", REG_EXPAND_SZ, std::string("c:\\windows\\foo.exe %tmp%") + '\0');
  EXPECT_THAT(Items(RunStartupCheck()),
              UnorderedElementsAre(SuspiciousEntry(kHklm, kRunPath, "longest", longest),
                                   SuspiciousEntry(kHklm, kRunPath, "expandable", "C:\\WINDOWS\\FOO.EXE %TMP%")));
}

// The program that runs is the same for nearly all entries, and its real folder plays no part:
// D:\FOO.EXE is reported although FOO.EXE runs from the Windows folder. Only the text of the entry
// decides, once its base name matches.
TEST_F(StartupCheckTest, RunningEntriesAreJudgedByTheFolderTheyName) {
  Run(WindowsFolder() + "\\FOO.EXE");
  struct Case {
    const char* name;
    const char* text;
    bool reported;
  } cases[] = {
      {"windows folder", "C:\\WINDOWS\\FOO.EXE", true},
      {"system folder", "c:\\windows\\system32\\foo.exe -q", true},
      {"no folder", "foo.exe", true},
      {"root of D", "D:\\FOO.EXE", true},
      {"root of E", "E:\\FOO.EXE", true},
      {"root of F", "F:\\FOO.EXE", false},
      {"tools folder", "D:\\TOOLS\\FOO.EXE", false},
      {"names WINDOWS", "D:\\OLDWINDOWS\\FOO.EXE", true},
      {"not running", "C:\\WINDOWS\\BAR.EXE", false},
  };
  std::vector<Properties> expected;
  for (const Case& c : cases) {
    runKeys_.Set(RunKey::HklmRun, c.name, c.text);
    if (c.reported) expected.push_back(SuspiciousEntry(kHklm, kRunPath, c.name, c.text));
  }
  // Reports carry the entry text in upper case, so "foo.exe" is expected as "FOO.EXE", while the
  // value name keeps its case.
  for (Properties& p : expected) {
    char upper[MAX_PATH];
    lstrcpynA(upper, p["Value"].c_str(), MAX_PATH);
    CharUpperA(upper);
    p["Value"] = upper;
  }
  EXPECT_THAT(Items(RunStartupCheck()), testing::UnorderedElementsAreArray(expected));
}

// The same program meets entries in two keys. RunServices has its own path under HKLM, while the
// HKCU item uses the plain Run path, so a mixed-up root or path would show.
TEST_F(StartupCheckTest, EachKeyReportsWithItsOwnRootAndPath) {
  Run(WindowsFolder() + "\\FOO.EXE");
  runKeys_.Set(RunKey::HklmRunServices, "service", "C:\\WINDOWS\\FOO.EXE");
  runKeys_.Set(RunKey::HkcuRun, "user", "FOO.EXE /S");
  EXPECT_THAT(Items(RunStartupCheck()),
              ElementsAre(SuspiciousEntry(kHklm, kRunServicesPath, "service", "C:\\WINDOWS\\FOO.EXE"),
                          SuspiciousEntry(kHkcu, kRunPath, "user", "FOO.EXE /S")));
}

// The second run must drop the emptied load entry, pick up the new HKCU value and still report the
// old HKLM one. Items kept over from the first run would make the list longer.
TEST_F(StartupCheckTest, EveryCheckJudgesItsOwnSnapshot) {
  Run(WindowsFolder() + "\\FOO.EXE");
  runKeys_.Set(RunKey::HklmRun, "first", "FOO.EXE");
  ini_.SetWinIni("load", "foo.exe");
  EXPECT_EQ(Items(RunStartupCheck()).size(), 2u);
  runKeys_.Set(RunKey::HkcuRun, "second", "FOO.EXE");
  ini_.SetWinIni("load", "");
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(SuspiciousEntry(kHklm, kRunPath, "first", "FOO.EXE"),
                                                    SuspiciousEntry(kHkcu, kRunPath, "second", "FOO.EXE")));
}

// Entry texts are upper-cased before matching but program names are not, so "foo.exe" and
// "Bar.EXE" keep an extension that is not ".EXE" and equal no entry's base name.
TEST_F(StartupCheckTest, OnlyAProgramReportedInUpperCaseMeetsAnEntry) {
  Run("C:\\tools\\foo.exe");
  Run("C:\\tools\\lower\\Bar.EXE");
  runKeys_.Set(RunKey::HklmRun, "foo", "FOO.EXE");
  runKeys_.Set(RunKey::HklmRun, "bar", "BAR.EXE");
  EXPECT_THAT(Items(RunStartupCheck()), IsEmpty());
}

// Matching goes by base name alone, so the folders of the two programs do not matter, and the one
// entry yields two identical items.
TEST_F(StartupCheckTest, AnEntryIsJudgedOnceForEveryRunningProgramOfItsName) {
  Run("C:\\FOO.EXE");
  Run("C:\\tools\\FOO.EXE");
  runKeys_.Set(RunKey::HkcuRun, "twice", "FOO.EXE");
  const Properties item = SuspiciousEntry(kHkcu, kRunPath, "twice", "FOO.EXE");
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(item, item));
}

// The lookup takes the whole name: "CCPROXY.EXE" is known, "CCPROXY.EXE /S" is not. For RUNDLL32
// entries it takes the library, so ntdll.dll clears its entry and X.DLL does not.
TEST_F(StartupCheckTest, KnownProgramNamesClearAnEntryOnlyByTheirWholeName) {
  Run(WindowsFolder() + "\\CCPROXY.EXE");
  Run("C:\\tools\\RUNDLL32.EXE");
  runKeys_.Set(RunKey::HklmRun, "known", "C:\\WINDOWS\\CCPROXY.EXE");
  runKeys_.Set(RunKey::HklmRun, "known with arguments", "C:\\WINDOWS\\CCPROXY.EXE /S");
  runKeys_.Set(RunKey::HklmRun, "library", "RUNDLL32.EXE X.DLL,ENTRY");
  runKeys_.Set(RunKey::HklmRun, "known library", "rundll32.exe ntdll.dll,Entry");
  // Its file name part is X.DLL,ENTRY: no running program has that base name.
  runKeys_.Set(RunKey::HklmRun, "library path", "C:\\WINDOWS\\RUNDLL32.EXE C:\\LIB\\X.DLL,ENTRY");
  EXPECT_THAT(Items(RunStartupCheck()),
              UnorderedElementsAre(SuspiciousEntry(kHklm, kRunPath, "known with arguments", "C:\\WINDOWS\\CCPROXY.EXE /S"),
                                   SuspiciousEntry(kHklm, kRunPath, "library", "RUNDLL32.EXE X.DLL,ENTRY")));
}

TEST_F(StartupCheckTest, GbkNamesAndPathsSplitOnlyAtRealBackslashes) {
  // "\xD5\x5C" is one GBK character whose second byte is a backslash.
  const std::string name = "\xD5\x5C" "FOO.EXE";
  Run("C:\\tools\\" + name);
  const std::string valueName = "\xD6\xD0\xCE\xC4";  // 中文
  runKeys_.Set(RunKey::HkcuRun, valueName, name);
  // This entry meets the same running program, but C:\TOOLS is no suspicious folder. If the trail
  // byte were taken for a backslash, the file name would shrink to FOO.EXE and neither entry would
  // split correctly.
  runKeys_.Set(RunKey::HkcuRun, "in tools", "C:\\TOOLS\\" + name);
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(SuspiciousEntry(kHkcu, kRunPath, valueName, name)));
}

// No program is started here, so both items come from scanning the target file and none from
// matching. The quoted path with its argument shows that the target is cut out of the command line
// before the scan.
TEST_F(StartupCheckTest, InfectedTargetsOfRunKeysAreReportedAsFileThenValue) {
  const std::string target = "C:\\tools\\evil.exe";
  WriteFile(target, EicarBytes());
  runKeys_.Set(RunKey::HkcuRun, "user", "\"C:\\tools\\evil.exe\" /quiet");
  runKeys_.Set(RunKey::HklmRunServices, "service", target);  // never scanned
  const std::vector<Properties> items = Items(RunStartupCheck());
  // Stops the test before items[0] and items[1] are read from a shorter list.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].at("Type"), "1");
  EXPECT_EQ(items[0].at("TrojanName"), "EICAR-Test-File");
  // Windows paths ignore case, so the reported spelling of the path may differ from the one
  // written.
  EXPECT_TRUE(lstrcmpiA(items[0].at("Filename").c_str(), target.c_str()) == 0) << items[0].at("Filename");
  EXPECT_EQ(items[1], InfectedTarget(kHkcu, "user", "\"C:\\TOOLS\\EVIL.EXE\" /QUIET"));
}

// Mixes infected, clean, missing and running targets in one key to fix the order of all reports.
// The clean and the missing file must add nothing.
TEST_F(StartupCheckTest, ScannedTargetsComeFirstFromTheLastEntryThenTheJudgedEntries) {
  WriteFile("C:\\tools\\first.exe", EicarBytes());
  WriteFile("C:\\tools\\second.exe", EicarBytes());
  WriteFile("C:\\tools\\clean.exe", "MZ not a trojan");
  Run("C:\\FOO.EXE");
  Run(WindowsFolder() + "\\FOO.EXE");
  runKeys_.Set(RunKey::HklmRun, "first", "C:\\tools\\first.exe");
  runKeys_.Set(RunKey::HklmRun, "running", "FOO.EXE");
  runKeys_.Set(RunKey::HklmRun, "second", "C:\\tools\\second.exe");
  runKeys_.Set(RunKey::HklmRun, "clean", "C:\\tools\\clean.exe");
  runKeys_.Set(RunKey::HklmRun, "running too", "C:\\WINDOWS\\FOO.EXE");
  runKeys_.Set(RunKey::HklmRun, "missing", "C:\\tools\\missing.exe");

  // The order in which the registry enumerates values is not promised to be that of their
  // creation, so the expected list is built from what the key really returns.
  std::vector<std::string> valueNames;  // in the key's enumeration order
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    char name[256];
    for (DWORD i = 0;; ++i) {
      // RegEnumValueA overwrites the size with the length found, without the NUL, so it must be
      // reset for each value.
      DWORD chars = sizeof name;
      if (RegEnumValueA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      valueNames.emplace_back(name, chars);
    }
    RegCloseKey(key);
  }
  std::vector<std::string> expected;
  for (auto it = valueNames.rbegin(); it != valueNames.rend(); ++it) {
    if (*it == "first" || *it == "second") {
      expected.push_back("file");
      expected.push_back("infected " + *it);
    }
  }
  // By running program from the last of the list (C:\windows\FOO.EXE sorts
  // after C:\FOO.EXE), and for each by entry from the last.
  for (int program = 0; program < 2; ++program) {
    // If the key enumerates "running" before "running too", each program yields "suspicious
    // running too" and then "suspicious running", four lines in all.
    for (auto it = valueNames.rbegin(); it != valueNames.rend(); ++it) {
      if (*it == "running" || *it == "running too") expected.push_back("suspicious " + *it);
    }
  }
  std::vector<std::string> reported;
  for (const Properties& item : Items(RunStartupCheck())) {
    // Items of type 1 describe the file and are not asked for a ValueName. The others are told
    // apart by their description.
    if (item.at("Type") == "1") {
      reported.push_back("file");
    } else {
      reported.push_back(std::string(item.at("Description") == kInfectedRunTargetText ? "infected " : "suspicious ") +
                         item.at("ValueName"));
    }
  }
  EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace vexa::test
