// The file repair through the real DLL on files found by a real scan. The
// program runs in both personalities (file_repair_9x_test is the same
// program under the win98 one); each restart schedule is tested where it
// applies.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/repair/held_file.h"
#include "tests/repair/host_item.h"
#include "tests/repair/repair_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

using platform::ComPtr;

// GetShortPathNameA returns 0 for a path that does not exist, and the path then comes back
// unchanged. Call it while the file is still there if the 8.3 form is wanted.
std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  return length ? std::string(buffer, length) : path;
}

class FileRepairTest : public testing::Test {
 protected:
  // A found file with one action chosen.
  ComPtr<IReportItem> FoundWithAction(const std::string& path, long action) {
    // The file is written and scanned here, so attributes, a HeldFile or an import patch must come
    // after this call. A null item has already been recorded as a failure, and callers still have
    // to ASSERT on it before using it.
    ComPtr<IReportItem> item = engine_.FoundFile(path);
    if (item) {
      EXPECT_EQ(SetAction(item.get(), action), S_OK);
    }
    return item;
  }

  // One engine serves the whole process, whereas folder_ belongs to the fixture object, which
  // gtest builds anew for each test.
  RepairEngine& engine_ = RepairEngine::Get();
  TempFolder folder_;
};

// Runs each row on its own fresh file and checks the return code, the item's ActionResult and what
// is left on disk. ActionResult tells the outcomes apart: 0 for an action carried out (leaving the
// file counts as one), -1 when nothing was chosen that the repair knows, 2 for a refusal.
TEST_F(FileRepairTest, ActionsOnAFileNotInUse) {
  struct Case {
    const char* what;
    std::vector<long> actions;  // SetValue("Action") calls, in order
    DWORD attributes;
    HRESULT hr;
    long actionResult;
    bool stays;    // the file is still under its name
    bool renamed;  // <name>.malicious exists
  };
  const DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  // 65538 is 0x10002, so its low 16 bits are 2 and the row must end like the plain {2} row: file
  // gone, result 0. The 7 row has no such reading and must leave the file alone.
  const Case cases[] = {
      {"delete a read-only hidden file", {2}, kReadOnlyHidden, S_OK, 0, false, false},
      {"rename a read-only file", {3}, FILE_ATTRIBUTE_READONLY, S_OK, 0, false, true},
      {"leave it", {0}, 0, S_OK, 0, true, false},
      {"action 1: nothing", {1}, 0, S_OK, -1, true, false},
      {"no action chosen", {}, 0, S_OK, -1, true, false},
      {"an action outside the codes", {7}, 0, S_OK, -1, true, false},
      {"low 16 bits of 65538: delete", {65538}, 0, S_OK, 0, false, false},
      {"rename, then delete: refused", {3, 2}, 0, E_UNEXPECTED, 2, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter gives every case its own name, so a .malicious copy left by one row cannot
    // satisfy or block a later one.
    const std::string path = folder_.Path() + "\\case" + std::to_string(++n) + ".exe";
    ComPtr<IReportItem> item = engine_.FoundFile(path);
    ASSERT_TRUE(item);
    // Set only after the scan, because FoundFile has to write the file first. A read-only file
    // cannot simply be deleted with DeleteFile, which is what the first row exercises.
    if (c.attributes) {
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
    }
    // Every SetAction must succeed, even for 7 or for a second choice. A bad choice shows only
    // when Repair runs: {3, 2} is accepted here and refused there with E_UNEXPECTED.
    for (long action : c.actions) ASSERT_EQ(SetAction(item.get(), action), S_OK);
    EXPECT_EQ(Repair(item.get()), c.hr);
    EXPECT_TRUE(HasInteger(item.get(), "ActionResult", c.actionResult));
    EXPECT_EQ(FileExists(path), c.stays);
    EXPECT_EQ(FileExists(path + ".malicious"), c.renamed);
    if (c.stays && c.attributes) {
      EXPECT_EQ(AttributesOf(path) & c.attributes, c.attributes) << "a refused repair changes nothing";
    }
  }
}

TEST_F(FileRepairTest, RenamedFileKeepsItsBytesAndIsNotScannedAgain) {
  const std::string path = folder_.Path() + "\\A.EXE";
  ComPtr<IReportItem> item = FoundWithAction(path, VEXA_ACTION_RENAME);
  ASSERT_TRUE(item);
  ASSERT_EQ(Repair(item.get()), S_OK);
  // Binary mode keeps the stream from translating line ends or stopping at a Ctrl-Z, so the
  // comparison sees the bytes as they are on disk.
  std::ifstream renamed(path + ".malicious", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(renamed)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, kEicar);
  // The same bytes were a finding under A.EXE a moment ago, so only the new name can account for
  // the different answer.
  EXPECT_FALSE(engine_.Infected(path + ".malicious"));
}

// The name is given as GBK bytes, two for each Chinese character, so it does not depend on the
// encoding of this source. If the round trip lost a byte, the renamed file would turn up under
// another name and the last check would fail.
TEST_F(FileRepairTest, GbkNameIsRenamedUnderItsOwnName) {
  // 木马 样本.exe: the item's path makes the round trip through a BSTR.
  const std::string path = folder_.Path() + "\\\xC4\xBE\xC2\xED \xD1\xF9\xB1\xBE.exe";
  ComPtr<IReportItem> item = FoundWithAction(path, VEXA_ACTION_RENAME);
  ASSERT_TRUE(item);
  EXPECT_EQ(Repair(item.get()), S_OK);
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(FileExists(path + ".malicious"));
}

// Only a file in use waits for the next restart: a file that is not there,
// or a rename onto an earlier quarantined copy, fails now with its reason
// and schedules nothing (a schedule would replace the copy at the restart).
TEST_F(FileRepairTest, RepairThatCannotBeDoneNowIsScheduledOnlyForAFileInUse) {
  // Declared first so that it is destroyed last and puts the registry schedule back even when an
  // ASSERT ends the test early.
  const PendingRenamesGuard pending;
  // Removed beforehand so that the final check proves that no repair here created it.
  DeleteFileA(WininitPath().c_str());
  const std::vector<std::string> scheduleBefore = PendingRenames();
  const std::string gone = folder_.Path() + "\\twice.exe";
  ComPtr<IReportItem> twice = FoundWithAction(gone, VEXA_ACTION_DELETE);
  ASSERT_TRUE(twice);
  // This repair really deletes twice.exe; the second one, further down, then meets a file that is
  // missing rather than in use.
  ASSERT_EQ(Repair(twice.get()), S_OK);
  const std::string again = folder_.Path() + "\\again.exe";
  // Occupies the name that the rename of again.exe needs. Its different text lets the test tell an
  // untouched copy from a replaced one.
  const std::string older = folder_.Write("again.exe.malicious", std::string("older copy"));
  ComPtr<IReportItem> onto = FoundWithAction(again, VEXA_ACTION_RENAME);
  ASSERT_TRUE(onto);

  DWORD reason = 0;
  // Both failures must give E_FAIL, not S_FALSE, which stands for a repair put off until the
  // restart. The last error carries the cause to the caller.
  EXPECT_EQ(Repair(twice.get(), &reason), E_FAIL);
  EXPECT_EQ(reason, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Repair(onto.get(), &reason), E_FAIL);
  EXPECT_EQ(reason, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(HasInteger(onto.get(), "ActionResult", VEXA_RESULT_FAILED));
  EXPECT_TRUE(FileExists(again));
  std::ifstream copy(older, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "older copy");
  EXPECT_EQ(PendingRenames(), scheduleBefore);
  EXPECT_FALSE(FileExists(WininitPath()));
}

TEST_F(FileRepairTest, ForeignItemsAreNeverActedOn) {
  // An item the host made itself carries no record of earlier choices.
  const std::string path = folder_.File("host.exe");
  // The item has everything a file repair reads, including the delete action, so the refusal can
  // only come from its not being one of the engine's own.
  HostItem item;
  item.Integer("Type", VEXA_ITEM_FILE).Text("Filename", path).Integer("Action", VEXA_ACTION_DELETE);
  EXPECT_EQ(Repair(&item), E_FAIL);
  EXPECT_TRUE(FileExists(path));
}

// --- NT family: the platform's delayed move ---

class NtScheduleTest : public FileRepairTest {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running.
    if (!IsNtFamily()) GTEST_SKIP() << "the NT family's schedule";
  }
  // Restores the machine's real schedule when the fixture is destroyed. Without it the entries
  // made here would stay in the registry for the next restart.
  const PendingRenamesGuard pending_;
};

TEST_F(NtScheduleTest, FileInUseIsDeletedOrRenamedAtTheNextRestart) {
  for (long action : {VEXA_ACTION_DELETE, VEXA_ACTION_RENAME}) {
    SCOPED_TRACE(action);
    const std::string path = folder_.Path() + "\\in-use-" + std::to_string(action) + ".exe";
    ComPtr<IReportItem> item = FoundWithAction(path, action);
    ASSERT_TRUE(item);
    // Taken after the scan because the helper shares the file for reading only: FoundFile could no
    // longer write it. Deleting or renaming now meets a sharing violation.
    HeldFile held(path);
    ASSERT_TRUE(held.Held());
    // S_FALSE together with ActionResult 1 means scheduled but not yet done, so the file must
    // still be there.
    EXPECT_EQ(Repair(item.get()), S_FALSE);
    EXPECT_TRUE(HasInteger(item.get(), "ActionResult", 1));
    EXPECT_TRUE(FileExists(path));
    const std::vector<std::string> pending = PendingRenames();
    // PendingRenames returns source and target in turn, so the last two texts are the pair this
    // repair added. Earlier pairs, including the one from the first pass of the loop, stay in
    // front of it.
    ASSERT_GE(pending.size(), 2u);
    EXPECT_EQ(pending[pending.size() - 2], "\\??\\" + path);
    const std::string target = pending.back();
    if (action == VEXA_ACTION_DELETE) {
      // An empty target tells the system to delete the source at the restart.
      EXPECT_EQ(target, "");
    } else {
      // No "!": the move never replaces a file that took the name meanwhile.
      EXPECT_EQ(target, "\\??\\" + path + ".malicious");
    }
  }
}

// Sets the last error as the real function does on failure, since the caller may pass it on.
BOOL WINAPI FailingMoveFileEx(LPCWSTR, LPCWSTR, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(NtScheduleTest, UnschedulableRepairFailsAndLeavesTheFileAsItWas) {
  const DWORD kAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  for (long action : {VEXA_ACTION_DELETE, VEXA_ACTION_RENAME}) {
    SCOPED_TRACE(action);
    const std::string path = folder_.Path() + "\\locked-" + std::to_string(action) + ".exe";
    ComPtr<IReportItem> item = FoundWithAction(path, action);
    ASSERT_TRUE(item);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), kAttributes));
    HeldFile held(path);
    // Replaces the import of the DLL alone, and only for this pass of the loop. With the file held
    // and the delayed move failing, the repair has no way left to succeed.
    const IatPatch patch(engine_.Module(), "KERNEL32.dll", "MoveFileExW",
                         reinterpret_cast<const void*>(&FailingMoveFileEx));
    ASSERT_TRUE(patch.Active());
    EXPECT_EQ(Repair(item.get()), E_FAIL);
    EXPECT_TRUE(HasInteger(item.get(), "ActionResult", 2));
    // A repair that clears the attributes before it tries has to put them back once scheduling
    // fails too.
    EXPECT_EQ(AttributesOf(path) & kAttributes, kAttributes);
  }
}

// --- Windows 9x: Wininit.ini's [Rename] section ---

class Win9xScheduleTest : public FileRepairTest {
 protected:
  void SetUp() override {
    if (IsNtFamily()) GTEST_SKIP() << "the 9x schedule (file_repair_9x_test)";
    // Each test starts without the file, so the lines it reads back are its own.
    DeleteFileA(WininitPath().c_str());
  }
  // Runs after a fatal assertion as well, so no scheduled line outlives its test.
  void TearDown() override { DeleteFileA(WininitPath().c_str()); }
  void WriteWininit(const std::string& text) { ASSERT_TRUE(WriteBytes(WininitPath(), {text.begin(), text.end()})); }
};

TEST_F(Win9xScheduleTest, FileInUseGetsALineAfterTheLinesTheSectionHeld) {
  // NUL is a key twice here, so a rewrite that treats keys as unique would lose a line. The blanks
  // around the last entry check that it reads back as C:\NEW.DLL=C:\NEW.TMP.
  WriteWininit("[Rename]\r\nNUL=C:\\OLD1.EXE\r\nNUL=C:\\OLD2.EXE\r\nC:\\NEW.DLL = C:\\NEW.TMP \r\n");
  const std::string del = folder_.Path() + "\\delete in use.exe";
  const std::string ren = folder_.Path() + "\\rename in use.exe";
  ComPtr<IReportItem> delItem = FoundWithAction(del, VEXA_ACTION_DELETE);
  ComPtr<IReportItem> renItem = FoundWithAction(ren, VEXA_ACTION_RENAME);
  ASSERT_TRUE(delItem && renItem);
  HeldFile heldDel(del), heldRen(ren);
  // The order of these two calls fixes the order of the last two expected lines.
  EXPECT_EQ(Repair(delItem.get()), S_FALSE);
  EXPECT_EQ(Repair(renItem.get()), S_FALSE);
  EXPECT_TRUE(HasInteger(delItem.get(), "ActionResult", 1));
  EXPECT_TRUE(HasInteger(renItem.get(), "ActionResult", 1));
  // If the short and long forms were equal, the comparison below could not show that the short one
  // was written.
  ASSERT_NE(ShortPath(del), del) << "the platform gives long names a short form";
  // No file bears the rename's target yet, so it has no short form.
  const std::vector<std::string> expected = {
      "NUL=C:\\OLD1.EXE", "NUL=C:\\OLD2.EXE", "C:\\NEW.DLL=C:\\NEW.TMP", "NUL=" + ShortPath(del),
      ren + ".malicious=" + ShortPath(ren)};
  // Each line reads target=source, and the target NUL stands for a deletion.
  EXPECT_EQ(RenameSectionLines(), expected);
}

TEST_F(Win9xScheduleTest, SectionLargerThanTheProfileBufferIsKeptWhole) {
  std::string text = "[Rename]\r\n";
  for (int i = 0; i < 2000; ++i) text += "NUL=C:\\WINDOWS\\TEMP\\OLDFILE" + std::to_string(i) + ".TMP\r\n";
  // The 2000 lines and the header come to 72900 bytes, which is above the 65536 required here.
  ASSERT_GT(text.size(), 32768u * 2);
  WriteWininit(text);
  const std::string path = folder_.Path() + "\\big.exe";
  ComPtr<IReportItem> item = FoundWithAction(path, VEXA_ACTION_DELETE);
  ASSERT_TRUE(item);
  HeldFile held(path);
  EXPECT_EQ(Repair(item.get()), S_FALSE);
  const std::vector<std::string> lines = RenameSectionLines();
  // The 2000 old lines plus the new one. Checking the first, the last old and the new line shows a
  // cut at either end.
  ASSERT_EQ(lines.size(), 2001u);
  EXPECT_EQ(lines[0], "NUL=C:\\WINDOWS\\TEMP\\OLDFILE0.TMP");
  EXPECT_EQ(lines[1999], "NUL=C:\\WINDOWS\\TEMP\\OLDFILE1999.TMP");
  EXPECT_EQ(lines[2000], "NUL=" + ShortPath(path));
}

// Opens for a change fail as for a file in use; other opens go through.
const IatPatch* g_openPatch = nullptr;
// Tells the opens apart by the DELETE access right. Those without it go to the real CreateFileW
// through g_openPatch, which must therefore be set before the DLL makes such a call.
HANDLE WINAPI InUseOpen(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                        DWORD flags, HANDLE templateFile) {
  if (access & DELETE) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  return g_openPatch->Original<decltype(&CreateFileW)>()(path, access, share, security, disposition, flags,
                                                          templateFile);
}

// Each schedule rewrites the whole section: repairs at the same time must
// not write back sections that lack each other's lines.
TEST_F(Win9xScheduleTest, SchedulesAtTheSameTimeAreAllRecorded) {
  constexpr int kRepairs = 24;
  // All files are found before the patch goes in, so writing and scanning them run undisturbed on
  // one thread.
  std::vector<ComPtr<IReportItem>> items;
  for (int i = 0; i < kRepairs; ++i) {
    items.push_back(FoundWithAction(folder_.Path() + "\\busy" + std::to_string(i) + ".exe", VEXA_ACTION_DELETE));
    ASSERT_TRUE(items.back());
  }
  // Every delete fails now, as for files in use, so every repair schedules.
  const IatPatch patch(engine_.Module(), "KERNEL32.dll", "CreateFileW", reinterpret_cast<const void*>(&InUseOpen));
  ASSERT_TRUE(patch.Active());
  // Set before the first thread starts, because the hook reads it on all of them.
  g_openPatch = &patch;
  // Each thread writes only its own element and the vector never grows, so no lock is needed. The
  // starting value makes a slot that was never filled fail the comparison.
  std::vector<HRESULT> results(kRepairs, E_UNEXPECTED);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRepairs; ++i) threads.emplace_back([&, i] { results[i] = Repair(items[i].get()); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(results, std::vector<HRESULT>(kRepairs, S_FALSE));
  // SetUp removed Wininit.ini, so exactly 24 lines must be there; a lost update would leave fewer.
  EXPECT_EQ(RenameSectionLines().size(), static_cast<std::size_t>(kRepairs));
  g_openPatch = nullptr;
}

// The profile functions read a Wininit.ini they cannot open as empty: the
// rewrite would drop its lines.
HANDLE WINAPI DeniedOpenA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

TEST_F(Win9xScheduleTest, WininitThatCannotBeReadIsNeverRewritten) {
  WriteWininit("[Rename]\r\nNUL=C:\\OLD1.EXE\r\n");
  const std::string path = folder_.Path() + "\\unreadable.exe";
  ComPtr<IReportItem> item = FoundWithAction(path, VEXA_ACTION_DELETE);
  ASSERT_TRUE(item);
  HeldFile held(path);
  // Only the DLL's own opens are refused. RenameSectionLines still reads the real file for the
  // check at the end.
  const IatPatch patch(engine_.Module(), "KERNEL32.dll", "CreateFileA", reinterpret_cast<const void*>(&DeniedOpenA));
  ASSERT_TRUE(patch.Active());
  DWORD reason = 0;
  EXPECT_EQ(Repair(item.get(), &reason), E_FAIL);
  EXPECT_EQ(reason, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Exactly the old line: nothing dropped, and no line added for the failed repair.
  EXPECT_EQ(RenameSectionLines(), std::vector<std::string>{"NUL=C:\\OLD1.EXE"});
}

BOOL WINAPI FailingWriteSection(LPCSTR, LPCSTR, LPCSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// Here Wininit.ini can be read and only the write back fails. The repair must then report failure,
// not S_FALSE, and leave the hidden attribute and the old section in place.
TEST_F(Win9xScheduleTest, FailedWriteLeavesFileAndScheduleAsTheyWere) {
  WriteWininit("[Rename]\r\nNUL=C:\\OLD1.EXE\r\n");
  const std::string path = folder_.Path() + "\\locked.exe";
  ComPtr<IReportItem> item = FoundWithAction(path, VEXA_ACTION_DELETE);
  ASSERT_TRUE(item);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  HeldFile held(path);
  const IatPatch patch(engine_.Module(), "KERNEL32.dll", "WritePrivateProfileSectionA",
                       reinterpret_cast<const void*>(&FailingWriteSection));
  ASSERT_TRUE(patch.Active());
  EXPECT_EQ(Repair(item.get()), E_FAIL);
  EXPECT_TRUE(HasInteger(item.get(), "ActionResult", 2));
  EXPECT_TRUE(AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(RenameSectionLines(), std::vector<std::string>{"NUL=C:\\OLD1.EXE"});
}

}  // namespace
}  // namespace vexa::test
