/*
 * Checks which journal records an undo may act on: registry values to write back, registry keys to
 * remove, ini entries to write and files to rename back. Each kind has its own yes-or-no function,
 * and each test sets accepted inputs beside near misses that differ in the root, the key, the name
 * or the spelling of a path. A rule loosened to a prefix match, or one that judges its arguments
 * apart from each other, fails here.
 */
#include "tools/host/undo_records_scope.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

// The key accepted for any value name. Key removal is tested against it too, where only a subkey
// of it passes.
constexpr char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// What a crafted journal would aim at beside what a repair writes: the
// rules must tell them apart by more than a prefix.
TEST(UndoRecordsScope, RegistryValuesOnlyOfTheKeysARepairWrites) {
  // Root, key and value name are judged together, and keys compare without regard to case.
  // Runservices passes under the local machine but not under the current user, and the exefile
  // command key passes only under the classes root with an empty name, which is the key's default
  // value. Under Image File Execution Options exactly one further level is accepted: "a.exe"
  // passes, while "a\b" and an empty last part do not.
  const struct {
    long root;
    const char* key;
    const char* name;
    bool allowed;
  } cases[] = {
      {kRootCurrentUser, kRun, "anything", true},
      {kRootLocalMachine, "software\\microsoft\\windows\\currentversion\\run", "x", true},
      {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runservices", "x", true},
      {kRootCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runservices", "x", false},
      {kRootCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\kestoTRQua", "x", true},
      {kRootCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Other", "x", false},
      {kRootCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "x", false},
      {kRootClassesRoot, kRun, "x", false},
      {kRootClassesRoot, "exefile\\shell\\open\\command", "", true},
      {kRootClassesRoot, "EXEFILE\\Shell\\Open\\Command", "", true},
      {kRootClassesRoot, "exefile\\shell\\open\\command", "x", false},
      {kRootClassesRoot, "exefile\\shell\\open\\command\\more", "", false},
      {kRootClassesRoot, "lnkfile\\shell\\open\\command", "", false},
      {kRootCurrentUser, "exefile\\shell\\open\\command", "", false},
      {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\a.exe",
       "Debugger", true},
      {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\a.exe",
       "GlobalFlag", false},
      {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\a\\b",
       "Debugger", false},
      {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\",
       "Debugger", false},
      {kRootCurrentUser, "Software\\Planted", "Evil", false},
  };
  for (const auto& c : cases) {
    // Key and value name identify the failing row, since many rows share a key.
    SCOPED_TRACE(std::string(c.key) + " [" + c.name + "]");
    EXPECT_EQ(UndoMayWriteValue(c.root, c.key, c.name), c.allowed);
  }
}

TEST(UndoRecordsScope, KeysOnlyThoseARepairMakes) {
  EXPECT_TRUE(UndoMayRemoveKey(kRootCurrentUser, std::string(kRun) + "\\kestoTRQua"));
  // Every level from the class down to its command key must pass, because each of them is a key of
  // its own to remove.
  for (const char* key : {"comfile", "comfile\\shell", "comfile\\shell\\open", "comfile\\shell\\open\\command"})
    EXPECT_TRUE(UndoMayRemoveKey(kRootClassesRoot, key)) << key;
  // These fail a plain prefix test in both directions: "comfile\she" is the start of an accepted
  // key, and "comfilex" starts with one.
  for (const char* key : {"comfile\\she", "comfile\\shell\\edit", "comfilex", "Software"})
    EXPECT_FALSE(UndoMayRemoveKey(kRootClassesRoot, key)) << key;
  // The Run key itself stays, although values in it may be written and one subkey of it may be
  // removed.
  EXPECT_FALSE(UndoMayRemoveKey(kRootCurrentUser, kRun));
}

TEST(UndoRecordsScope, IniEntriesOnlyTheThreeOfTheWindowsFolder) {
  const char* windows = "C:\\WINDOWS";
  // A bare file name and a full path into the Windows folder are both accepted, and case does not
  // matter in the folder, the file, the section or the entry.
  EXPECT_TRUE(UndoMayWriteIniEntry("system.ini", "boot", "shell", windows));
  EXPECT_TRUE(UndoMayWriteIniEntry("C:\\windows\\SYSTEM.INI", "Boot", "Shell", windows));
  EXPECT_TRUE(UndoMayWriteIniEntry("C:\\WINDOWS\\win.ini", "windows", "load", windows));
  EXPECT_TRUE(UndoMayWriteIniEntry("win.ini", "windows", "run", windows));
  EXPECT_FALSE(UndoMayWriteIniEntry("win.ini", "windows", "device", windows));
  // The section and entry are right for win.ini but not for this file, so the three names must
  // match as a set.
  EXPECT_FALSE(UndoMayWriteIniEntry("system.ini", "windows", "load", windows));
  // The right file name is not enough: the folder must be the Windows folder itself, neither
  // another one nor one below it.
  EXPECT_FALSE(UndoMayWriteIniEntry("C:\\Users\\me\\system.ini", "boot", "shell", windows));
  EXPECT_FALSE(UndoMayWriteIniEntry("C:\\WINDOWS\\sub\\system.ini", "boot", "shell", windows));
  EXPECT_FALSE(UndoMayWriteIniEntry("C:\\notes.ini", "boot", "shell", windows));
}

TEST(UndoRecordsScope, RenameBackOnlyFromTheSameNameWithItsSuffix) {
  EXPECT_TRUE(UndoMayRenameBack("C:\\T\\a.exe", "C:\\T\\a.exe.malicious"));
  EXPECT_TRUE(UndoMayRenameBack("\\\\server\\share\\a.exe", "\\\\server\\share\\a.exe.malicious"));
  EXPECT_TRUE(UndoMayRenameBack("\\\\?\\C:\\T\\aux.com", "\\\\?\\C:\\T\\aux.com.malicious"));
  // The suffix is added to the name as it stands, so "e.com." with its trailing dot becomes
  // "e.com..malicious". Dropping the dot first would refuse this pair.
  EXPECT_TRUE(UndoMayRenameBack("\\\\?\\UNC\\server\\share\\e.com.", "\\\\?\\UNC\\server\\share\\e.com..malicious"));
  // The first three rows break the link between the two names; the suffix must match in case as
  // well. In the others the target is exactly the path plus the suffix, so the refusal has to come
  // from the form of the path: dot parts, an empty part, a stream, forward slashes, no full drive
  // path, a device prefix or no file name at all.
  const struct {
    const char* path;
    const char* target;
  } refused[] = {
      {"C:\\T\\elsewhere\\a.exe", "C:\\T\\a.exe"},
      {"C:\\T\\a.exe", "C:\\T\\a.exe.MALICIOUS"},
      {"C:\\T\\a.exe", "C:\\T\\b.exe.malicious"},
      {"C:\\T\\..\\a.exe", "C:\\T\\..\\a.exe.malicious"},
      {"C:\\T\\.\\a.exe", "C:\\T\\.\\a.exe.malicious"},
      {"C:\\T\\\\a.exe", "C:\\T\\\\a.exe.malicious"},
      {"C:\\T\\a.exe:stream", "C:\\T\\a.exe:stream.malicious"},
      {"C:\\T/../a.exe", "C:\\T/../a.exe.malicious"},
      {"a.exe", "a.exe.malicious"},
      {"\\\\?\\C:\\T\\..\\a.exe", "\\\\?\\C:\\T\\..\\a.exe.malicious"},
      {"\\\\?\\C:a.exe", "\\\\?\\C:a.exe.malicious"},
      {"\\\\?\\GLOBALROOT\\Device\\a.exe", "\\\\?\\GLOBALROOT\\Device\\a.exe.malicious"},
      {"\\\\.\\C:\\a.exe", "\\\\.\\C:\\a.exe.malicious"},
      {"C:\\", "C:\\.malicious"},
  };
  for (const auto& r : refused) EXPECT_FALSE(UndoMayRenameBack(r.path, r.target)) << r.path << " <- " << r.target;
}

}  // namespace
}  // namespace vexa::host
