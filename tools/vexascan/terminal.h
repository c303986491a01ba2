// Standard output and error. On a console, text goes out as UTF-16 through
// WriteConsoleW; to files and pipes it goes out as UTF-8 bytes, so Chinese
// texts read right on a Linux terminal and in JSON consumers alike.
//
// The live progress line exists only when standard output is a console; any
// other output first wipes it, so lines never mix with it.
#ifndef VEXA_TOOLS_VEXASCAN_TERMINAL_H
#define VEXA_TOOLS_VEXASCAN_TERMINAL_H

#include <windows.h>

#include <string>
#include <string_view>

namespace vexa::vexascan {

class Terminal {
 public:
  Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool StdoutIsConsole() const { return out_console_; }

  // One line (a line break is added) of UTF-8 text.
  void Out(std::string_view utf8);
  void Err(std::string_view utf8);

  // Redraws the progress line, at most every 100 ms: `head` whole, then as
  // much of the end of `tail` as the console's width leaves room for.
  void Progress(std::string_view head, std::string_view tail);
  void ClearProgress();

 private:
  static void Write(HANDLE h, bool console, std::string_view utf8);
  int Columns() const;

  HANDLE out_;
  HANDLE err_;
  bool out_console_;
  bool err_console_;
  bool progress_shown_ = false;
  ULONGLONG last_progress_ms_ = 0;
};

}  // namespace vexa::vexascan

#endif
