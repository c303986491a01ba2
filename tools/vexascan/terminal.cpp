/*
 * Writes whole lines to standard output and error, and keeps one progress line that is redrawn in
 * place on a console. Whether each stream is a console is found once, at construction, and picks
 * the way its text is written. Out and Err both wipe the progress line first, since the error
 * stream may show on the same console.
 */
#include "tools/vexascan/terminal.h"

#include "tools/host/text_encoding.h"

namespace vexa::vexascan {

using host::Utf8ToWide;

namespace {

// GetConsoleMode fails for files and pipes, which is what tells them from a console.
bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// Columns a UTF-16 unit takes: CJK and full-width forms take two.
int ColumnsOf(wchar_t c) {
  // Surrogate halves lie outside these ranges and count one column each, so a pair comes to two.
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

int ColumnsOf(std::wstring_view s) {
  int n = 0;
  for (wchar_t c : s) n += ColumnsOf(c);
  return n;
}

// The longest end of s that fits in `room` columns, marked "..." when cut.
std::wstring FitTail(std::wstring_view s, int room) {
  if (ColumnsOf(s) <= room) return std::wstring(s);
  if (room <= 3) return std::wstring(static_cast<std::size_t>(room > 0 ? room : 0), L'.');
  int used = 3;
  // Walks back from the end while the next unit still fits beside the dots. "abcdefghijkl" in 10
  // columns keeps 7 units: "...fghijkl". A wide character that does not fit leaves the result one
  // column short.
  std::size_t start = s.size();
  while (start > 0 && used + ColumnsOf(s[start - 1]) <= room) used += ColumnsOf(s[--start]);
  if (start < s.size() && s[start] >= 0xDC00 && s[start] <= 0xDFFF) ++start;  // no half surrogate pair
  return L"..." + std::wstring(s.substr(start));
}

}  // namespace

Terminal::Terminal()
    : out_(GetStdHandle(STD_OUTPUT_HANDLE)),
      err_(GetStdHandle(STD_ERROR_HANDLE)),
      out_console_(IsConsole(out_)),
      err_console_(IsConsole(err_)) {}

void Terminal::Write(HANDLE h, bool console, std::string_view utf8) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE || utf8.empty()) return;
  if (console) {
    const std::wstring wide = Utf8ToWide(utf8);
    DWORD written = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!utf8.empty()) {
    DWORD written = 0;
    // A write may take only part of the bytes, so the rest goes round again; one that takes none
    // ends the loop, which could otherwise spin forever.
    if (!WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

void Terminal::Out(std::string_view utf8) {
  ClearProgress();
  Write(out_, out_console_, std::string(utf8) + "\n");
}

void Terminal::Err(std::string_view utf8) {
  ClearProgress();
  Write(err_, err_console_, std::string(utf8) + "\n");
}

int Terminal::Columns() const {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return 80;
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width >= 20 ? width : 80;
}

void Terminal::Progress(std::string_view head, std::string_view tail) {
  if (!out_console_) return;
  const ULONGLONG now = GetTickCount64();
  // The limit holds only while a line is showing: after Out or Err wiped it, the next call draws
  // at once.
  if (progress_shown_ && now - last_progress_ms_ < 100) return;
  last_progress_ms_ = now;
  // Short of the width, so the line never wraps, not even when the terminal
  // echoes "^C" after it.
  const int room = Columns() - 3;
  std::wstring line = Utf8ToWide(head);
  line = FitTail(line, room);
  line += FitTail(Utf8ToWide(tail), room - ColumnsOf(line));
  // Spaces cover what a longer earlier line left behind. FitTail keeps both parts within the room,
  // so the count cannot be negative.
  line.append(static_cast<std::size_t>(room - ColumnsOf(line)), L' ');
  line.insert(line.begin(), L'\r');
  DWORD written = 0;
  WriteConsoleW(out_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  progress_shown_ = true;
}

void Terminal::ClearProgress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  // One column short of the width, so the cursor does not wrap. At 80 columns this blanks 79: the
  // 77 of the progress line and two more for an echoed "^C".
  const std::wstring blank = L"\r" + std::wstring(static_cast<std::size_t>(Columns() - 1), L' ') + L"\r";
  DWORD written = 0;
  WriteConsoleW(out_, blank.data(), static_cast<DWORD>(blank.size()), &written, nullptr);
}

}  // namespace vexa::vexascan
