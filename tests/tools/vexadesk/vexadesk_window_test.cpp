// vexadesk as a person uses it: the real window under Wine, driven through
// its menus, buttons and keys, its list and status line read back from the
// outside. Each case starts the program as a user would and closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unix_side.h"
#include "tests/support/vexa_dll.h"
#include "tests/tools/vexadesk/desk_window.h"
#include "tools/vexadesk/resource.h"

namespace vexa::test {
namespace {

const char kEicar[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
enum Column { kFound, kWhere, kKind, kRepair, kState };

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// For messages: the text's UTF-8.
std::string Narrow(const std::wstring& text) {
  std::string narrow(text.size() * 3, '\0');
  narrow.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                                    static_cast<int>(narrow.size()), nullptr, nullptr));
  return narrow;
}

std::wstring DeskProgram() { return Widen(ProgramFolder()) + L"\\vexadesk.exe"; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && lstrcmpiW(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// A folder holding the EICAR test file among clean files, one level down too.
struct Fixture {
  TempFolder folder;
  std::string eicar;
  std::string journal;
  Fixture() {
    folder.Write("readme.txt", "nothing here\r\n");
    folder.Write("notes\\list.txt", "milk, eggs\r\n");
    folder.Write("notes\\empty.dat", "");
    eicar = folder.Write("notes\\eicar.com", std::string(kEicar));
    journal = folder.Path() + "\\journal.txt";
  }
  std::wstring Arguments(const std::wstring& more) const {
    return L"--lang en_US.UTF-8 -j 2 --journal \"" + Widen(journal) + L"\" " + more;
  }
};

::testing::AssertionResult StateBecomes(const DeskWindow& desk, const std::wstring& state, DWORD ms = 120000) {
  if (DeskWindow::WaitUntil([&] { return desk.StatusText(0).rfind(state, 0) == 0; }, ms))
    return ::testing::AssertionSuccess();
  const std::wstring now = desk.StatusText(0);
  return ::testing::AssertionFailure() << "the status line says \"" << Narrow(now) << "\", not \"" << Narrow(state)
                                       << "\"";
}

TEST(VexadeskWindow, FolderScanShowsExactlyTheEicarFindingAndCountsEveryFile) {
  Fixture f;
  DeskWindow desk(DeskProgram(), f.Arguments(L"\"" + Widen(f.folder.Path()) + L"\""));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Scan finished"));
  const std::vector<Row> rows = desk.Rows(desk.Control(IDC_FINDINGS));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kFound], L"EICAR-Test-File");
  EXPECT_TRUE(EndsWith(rows[0][kWhere], L"\\notes\\eicar.com"));
  EXPECT_EQ(rows[0][kKind], L"file");
  EXPECT_EQ(rows[0][kState], L"found");
  const std::wstring progress = desk.WindowText(desk.Control(IDC_PROGRESS));
  EXPECT_EQ(progress.rfind(L"Examined: 4   Found: 1   Errors: 0", 0), 0u) << Narrow(progress);
  // The status line names the library the engine loaded.
  EXPECT_EQ(desk.StatusText(1).rfind(L"Library version ", 0), 0u);
}

TEST(VexadeskWindow, ChosenFindingIsQuarantinedAndTheHistoryUndoesIt) {
  Fixture f;
  DeskWindow desk(DeskProgram(), f.Arguments(L"\"" + Widen(f.folder.Path()) + L"\""));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Scan finished"));
  const HWND list = desk.Control(IDC_FINDINGS);
  // Nothing is repaired unless chosen.
  desk.Command(IDM_QUARANTINE);
  Sleep(500);
  HWND box = desk.WaitForWindow(L"#32770", 5000);
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(Exists(f.eicar));
  // The person ticks the row with the space bar, then asks for the repair.
  desk.SelectRow(list, 0);
  PostMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(list, WM_KEYUP, VK_SPACE, 0);
  desk.Command(IDM_QUARANTINE);
  ASSERT_TRUE(StateBecomes(desk, L"Repairs finished: 1 done, 0 scheduled, 0 failed", 30000));
  EXPECT_FALSE(Exists(f.eicar));
  EXPECT_TRUE(Exists(f.eicar + ".malicious"));
  EXPECT_EQ(desk.Rows(list)[0][kState], L"repaired");
  EXPECT_TRUE(Exists(f.journal));

  desk.Command(IDM_HISTORY);
  const HWND history = desk.WaitForWindow(L"VexaDeskHistory");
  ASSERT_TRUE(history);
  const HWND entries = GetDlgItem(history, IDC_HISTORY_LIST);
  const std::vector<Row> journal = desk.Rows(entries);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_TRUE(EndsWith(journal[0][0], L"\\notes\\eicar.com")) << Narrow(journal[0][0]);
  EXPECT_EQ(journal[0][1], L"done");
  desk.SelectRow(entries, 0);
  SendMessageW(GetDlgItem(history, IDM_UNDO_ENTRY), BM_CLICK, 0, 0);
  EXPECT_TRUE(DeskWindow::WaitUntil([&] { return Exists(f.eicar); }, 10000));
  EXPECT_FALSE(Exists(f.eicar + ".malicious"));
  EXPECT_TRUE(DeskWindow::WaitUntil([&] { return desk.Rows(list)[0][kState] == L"undone"; }, 5000));
  EXPECT_TRUE(desk.Rows(entries).empty());
  EXPECT_FALSE(Exists(f.journal)) << "nothing left to undo";
}

// A folder dropped on the window is scanned; on the Linux root drive it
// shows as the Linux path it is.
TEST(VexadeskWindow, DroppedFolderIsScannedAndShownInLinuxForm) {
  Fixture f;
  const std::string unix_folder = UnixPath(f.folder.Path());
  ASSERT_FALSE(unix_folder.empty());
  std::string on_z = "Z:" + unix_folder;
  for (char& c : on_z) c = c == '/' ? '\\' : c;
  DeskWindow desk(DeskProgram(), f.Arguments(L"--linux-root Z:"));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Ready"));
  desk.Drop({Widen(on_z)});
  ASSERT_TRUE(StateBecomes(desk, L"Scan finished"));
  const std::vector<Row> rows = desk.Rows(desk.Control(IDC_FINDINGS));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kWhere], Widen(unix_folder + "/notes/eicar.com"));
}

// A file is deleted only on a clear yes: "No" leaves it and its row alone.
TEST(VexadeskWindow, DeletingAsksFirstAndNoKeepsTheFile) {
  Fixture f;
  DeskWindow desk(DeskProgram(), f.Arguments(L"\"" + Widen(f.folder.Path()) + L"\""));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Scan finished"));
  const HWND list = desk.Control(IDC_FINDINGS);
  desk.Command(IDM_CHOOSE_ALL);
  for (const UINT answer : {IDNO, IDYES}) {
    desk.Command(IDM_DELETE);
    const HWND box = desk.WaitForWindow(L"#32770", 10000);
    ASSERT_TRUE(box) << "no question asked";
    if (answer == IDNO) {
      PostMessageW(box, WM_COMMAND, IDNO, 0);
      ASSERT_TRUE(DeskWindow::WaitUntil([&] { return !IsWindow(box); }, 5000));
      Sleep(500);
      EXPECT_TRUE(Exists(f.eicar));
      EXPECT_EQ(desk.Rows(list)[0][kState], L"found");
    } else {
      PostMessageW(box, WM_COMMAND, IDYES, 0);
      ASSERT_TRUE(StateBecomes(desk, L"Repairs finished: 1 done", 30000));
      EXPECT_FALSE(Exists(f.eicar));
      EXPECT_FALSE(Exists(f.eicar + ".malicious"));
      EXPECT_EQ(desk.Rows(list)[0][kState], L"repaired");
    }
  }
}

// A file type's open command pointed at another program, and put back.
class TamperedAssociation {
 public:
  TamperedAssociation(const char* key, const char* evil) {
    // (The test's prefix is its own: a key made here may stay.)
    RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key_.put(), nullptr);
    DWORD size = sizeof old_;
    had_ = key_ && RegQueryValueExA(key_.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old_), &size) ==
                       ERROR_SUCCESS;
    if (key_) RegSetValueExA(key_.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(evil), lstrlenA(evil) + 1);
  }
  ~TamperedAssociation() {
    if (!key_) return;
    if (had_) RegSetValueExA(key_.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_), lstrlenA(old_) + 1);
    else RegDeleteValueA(key_.get(), nullptr);
  }
  bool Ok() const { return static_cast<bool>(key_); }
  std::string Now() const {
    char now[MAX_PATH] = {};
    DWORD size = sizeof now - 1;
    RegQueryValueExA(key_.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(now), &size);
    return now;
  }

 private:
  platform::UniqueRegKey key_;
  char old_[MAX_PATH] = {};
  bool had_ = false;
};

// The EXE command is a finding to repair, and the window repairs it; the
// REG command the check puts right by itself, and the window shows it and
// journals it for undo.
TEST(VexadeskWindow, CheckTwoShowsTheTamperedAssociationAndWhatItPutRight) {
  TamperedAssociation exe("exefile\\shell\\open\\command", "C:\\EVIL.EXE \"%1\" %*");
  TamperedAssociation reg("regfile\\shell\\open\\command", "C:\\X\\EVIL.EXE");
  ASSERT_TRUE(exe.Ok() && reg.Ok());
  Fixture f;
  DeskWindow desk(DeskProgram(), f.Arguments(L"--check 2"));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Check finished"));
  bool seen = false, restored = false;
  int exe_row = -1, row_number = -1;
  for (const Row& row : desk.Rows(desk.Control(IDC_FINDINGS))) {
    ++row_number;
    if (row[kWhere] == L"HKEY_CLASSES_ROOT\\regfile\\shell\\open\\command") {
      restored = true;
      EXPECT_EQ(row[kFound], L"open command put right by the check");
      EXPECT_EQ(row[kState], L"repaired");
    }
    if (row[kKind] == L"registry" && row[kWhere].find(L"exefile\\shell\\open\\command") != std::wstring::npos) {
      seen = true;
      exe_row = row_number;
      EXPECT_EQ(row[kState], L"found");
      // The engine's GBK description, whole in the window's UTF-16, after
      // its English rendering in an English window.
      EXPECT_TRUE(EndsWith(row[kFound], L" (EXE\u6587\u4ef6\u5173\u8054\u88ab\u4fee\u6539!)")) << Narrow(row[kFound]);
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(restored);
  // The EXE finding chosen and repaired: the command is the system's again.
  ASSERT_GE(exe_row, 0);
  const HWND list = desk.Control(IDC_FINDINGS);
  desk.SelectRow(list, exe_row);
  PostMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(list, WM_KEYUP, VK_SPACE, 0);
  desk.Command(IDM_QUARANTINE);
  ASSERT_TRUE(StateBecomes(desk, L"Repairs finished: 1 done, 0 scheduled, 0 failed", 30000));
  EXPECT_EQ(exe.Now().find("EVIL"), std::string::npos) << exe.Now();
  desk.Command(IDM_HISTORY);
  const HWND history = desk.WaitForWindow(L"VexaDeskHistory");
  ASSERT_TRUE(history);
  const std::vector<Row> journal = desk.Rows(GetDlgItem(history, IDC_HISTORY_LIST));
  // Newest first: the repair, then what the check put right.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0][0], L"registry HKEY_CLASSES_ROOT\\exefile\\shell\\open\\command");
  EXPECT_EQ(journal[1][0], L"registry HKEY_CLASSES_ROOT\\regfile\\shell\\open\\command");
}

TEST(VexadeskWindow, StopEndsALongScanAndTheWindowAnswers) {
  Fixture f;
  DeskWindow desk(DeskProgram(), f.Arguments(L"Z:\\usr\\share"));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Scanning", 60000));
  ASSERT_TRUE(DeskWindow::WaitUntil(
      [&] { return desk.WindowText(desk.Control(IDC_PROGRESS)).rfind(L"Examined: 0 ", 0) != 0; }, 60000));
  desk.Command(IDM_STOP);
  ASSERT_TRUE(StateBecomes(desk, L"Stopped before the end", 30000));
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(desk.Main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
  // The window takes the next task.
  desk.Command(IDM_CHECK_3);
  EXPECT_TRUE(StateBecomes(desk, L"Check finished"));
}

TEST(VexadeskWindow, ClosingTheWindowEndsTheProgram) {
  Fixture f;
  DeskWindow desk(DeskProgram(), f.Arguments(L""));
  ASSERT_TRUE(desk.Ok());
  ASSERT_TRUE(StateBecomes(desk, L"Ready"));
  PostMessageW(desk.Main(), WM_CLOSE, 0, 0);
  DWORD code = 99;
  ASSERT_TRUE(desk.Ended(30000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace vexa::test
