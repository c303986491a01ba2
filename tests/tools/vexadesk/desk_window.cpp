/*
 * Starts a program, finds its main window by process and class, and drives it with window messages
 * from outside. List view and status bar messages that carry a pointer need memory the receiving
 * process can reach, so Rows, SelectRow and StatusText place their data in a Remote buffer there,
 * send the message and, where there is a result, copy it back. SendMessageW returns only after the
 * message is handled, which is why the buffer can be read or freed right after it. The other calls
 * rely on the process handle and main window set by the constructor.
 */
#include "tests/tools/vexadesk/desk_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include "tools/vexadesk/resource.h"

namespace vexa::test {

namespace {

// Passed through the LPARAM of EnumWindows: pid and window_class are the question, found is the
// answer and stays null without a match.
struct Search {
  DWORD pid;
  const wchar_t* window_class;
  HWND found;
};

// Both process and class must match, so a second running copy of the program is not taken for this
// one. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
  auto* s = reinterpret_cast<Search*>(parameter);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (pid == s->pid && lstrcmpW(name, s->window_class) == 0) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// Counted in characters, including the closing zero; buffer sizes in bytes multiply it by
// sizeof(wchar_t).
constexpr std::size_t kTextChars = 1024;

}  // namespace

// If the allocation fails at_ stays null, and Write and Read then return false. The process handle
// is borrowed, so it must stay open for as long as this object lives.
DeskWindow::Remote::Remote(HANDLE process, std::size_t size)
    : process_(process), at_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
DeskWindow::Remote::~Remote() {
  // MEM_RELEASE frees the whole region and requires a size of 0.
  if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
}
bool DeskWindow::Remote::Write(const void* data, std::size_t size, std::size_t offset) const {
  return at_ && WriteProcessMemory(process_, static_cast<char*>(at_) + offset, data, size, nullptr);
}
bool DeskWindow::Remote::Read(void* data, std::size_t size, std::size_t offset) const {
  return at_ && ReadProcessMemory(process_, static_cast<char*>(at_) + offset, data, size, nullptr);
}

DeskWindow::DeskWindow(const std::wstring& program, const std::wstring& arguments) {
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant. On failure process_ and main_ stay empty, which Ok() reports and the destructor
  // allows for.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return;
  CloseHandle(started.hThread);
  process_.reset(started.hProcess);
  pid_ = started.dwProcessId;
  main_ = WaitForWindow(L"VexaDeskWindow", 30000);
}

DeskWindow::~DeskWindow() {
  if (!process_) return;
  if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
  // A program that does not end within 30 seconds is killed with exit code 3, so it cannot outlive
  // the test.
  if (WaitForSingleObject(process_.get(), 30000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 3);
}

HWND DeskWindow::WaitForWindow(const wchar_t* window_class, DWORD ms) const {
  // The lambda fills s by reference on each poll; after a timeout found is still null, and that is
  // what the caller gets.
  Search s = {pid_, window_class, nullptr};
  WaitUntil(
      [&] {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
        return s.found != nullptr;
      },
      ms);
  return s.found;
}

std::vector<Row> DeskWindow::Rows(HWND list) const {
  std::vector<Row> rows;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  // One buffer serves every cell: the LVITEMW at the start, its text right behind it. The
  // structure is written in this build's layout, so both programs need the same pointer size.
  Remote remote(process_.get(), sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  for (int r = 0; r < count; ++r) {
    Row row;
    for (int c = 0; c < columns; ++c) {
      LVITEMW item = {};
      item.iSubItem = c;
      item.cchTextMax = kTextChars;
      // An address in the program's memory, never to be followed from here.
      item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote.At()) + sizeof(LVITEMW));
      std::vector<wchar_t> text(kTextChars, L'\0');
      // Clears the text of the cell before, so a cell that returns nothing reads as empty and not
      // as its neighbour.
      remote.Write(text.data(), text.size() * sizeof(wchar_t), sizeof(LVITEMW));
      remote.Write(&item, sizeof item);
      SendMessageW(list, LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(remote.At()));
      remote.Read(text.data(), text.size() * sizeof(wchar_t), sizeof(LVITEMW));
      text.back() = L'\0';
      row.push_back(text.data());
    }
    rows.push_back(row);
  }
  return rows;
}

void DeskWindow::Drop(const std::vector<std::wstring>& paths) const {
  // DROPFILES and the names, each ended by a zero, one more zero at the end,
  // in the program's memory: the handle a drop hands over is that block.
  std::vector<wchar_t> names;
  // The extra character copies each string's own zero: "a" and "bc" become a, 0, b, c, 0, and the
  // line below adds the final 0.
  for (const std::wstring& p : paths) names.insert(names.end(), p.c_str(), p.c_str() + p.size() + 1);
  names.push_back(L'\0');
  DROPFILES header = {};
  // The names start right behind the header, and pFiles is their offset from the start of the
  // block.
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  // Not freed here: the program frees the drop (DragFinish).
  void* block = VirtualAllocEx(process_.get(), nullptr, sizeof header + names.size() * sizeof(wchar_t),
                               MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  WriteProcessMemory(process_.get(), block, &header, sizeof header, nullptr);
  WriteProcessMemory(process_.get(), static_cast<char*>(block) + sizeof header, names.data(),
                     names.size() * sizeof(wchar_t), nullptr);
  // Posted, not sent: the call returns before the program has handled the drop, so a caller must
  // wait for its effect.
  PostMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

void DeskWindow::SelectRow(HWND list, int row) const {
  Remote remote(process_.get(), sizeof(LVITEMW));
  LVITEMW item = {};
  // The mask names the bits to change and state gives their new values; bits outside the mask keep
  // theirs, so other selected rows are not cleared by this request.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  remote.Write(&item, sizeof item);
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.At()));
}

std::wstring DeskWindow::StatusText(int part) const {
  HWND status = Control(IDC_STATUS);
  Remote remote(process_.get(), kTextChars * sizeof(wchar_t));
  std::vector<wchar_t> text(kTextChars, L'\0');
  remote.Write(text.data(), text.size() * sizeof(wchar_t));
  const LRESULT length = SendMessageW(status, SB_GETTEXTLENGTHW, part, 0);
  // SB_GETTEXTW takes no buffer size, so the length is checked first. 1023 characters and the zero
  // just fit; from 1024 on the marker text is returned instead.
  if (LOWORD(length) >= kTextChars) return L"(too long)";
  SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(remote.At()));
  remote.Read(text.data(), text.size() * sizeof(wchar_t));
  text.back() = L'\0';
  return text.data();
}

std::wstring DeskWindow::WindowText(HWND window) const {
  wchar_t text[kTextChars] = {};
  // Longer text is cut to 1023 characters; if the call fails, the zeroed buffer gives an empty
  // string.
  GetWindowTextW(window, text, kTextChars);
  return text;
}

bool DeskWindow::WaitUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    // Tested before the clock, so even a wait of 0 ms asks once.
    if (done()) return true;
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
}

bool DeskWindow::Ended(DWORD ms, DWORD* code) const {
  // On a timeout the exit code is left untouched. A wait of 0 only asks whether the program has
  // ended.
  if (WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) return false;
  if (code) GetExitCodeProcess(process_.get(), code);
  return true;
}

}  // namespace vexa::test
