// A running vexadesk.exe, driven from the outside as a person would: its
// menu commands, buttons and keys by messages, its lists and status line
// read back across the process boundary (a buffer in its address space).
#ifndef VEXA_TESTS_TOOLS_VEXADESK_DESK_WINDOW_H
#define VEXA_TESTS_TOOLS_VEXADESK_DESK_WINDOW_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace vexa::test {

using Row = std::vector<std::wstring>;

class DeskWindow {
 public:
  // Starts the program (vexadesk.exe) with these arguments and waits for
  // its main window; Ok() says whether it came.
  DeskWindow(const std::wstring& program, const std::wstring& arguments);
  // Closes the window and waits for the program to end.
  ~DeskWindow();
  DeskWindow(const DeskWindow&) = delete;
  DeskWindow& operator=(const DeskWindow&) = delete;

  bool Ok() const { return main_ != nullptr; }
  HWND Main() const { return main_; }
  HWND Control(int id) const { return GetDlgItem(main_, id); }
  // A top-level window of the program of this class, waited for.
  HWND WaitForWindow(const wchar_t* window_class, DWORD ms = 10000) const;

  void Command(UINT id) const { PostMessageW(main_, WM_COMMAND, id, 0); }
  // Drops the paths on the window, as a file manager does.
  void Drop(const std::vector<std::wstring>& paths) const;

  // A report-view ListView's rows, every column.
  std::vector<Row> Rows(HWND list) const;
  void SelectRow(HWND list, int row) const;
  std::wstring StatusText(int part) const;
  std::wstring WindowText(HWND window) const;

  // Polls until `done` answers true; false after `ms`.
  static bool WaitUntil(const std::function<bool()>& done, DWORD ms);
  // True when the program ended (with its exit code).
  bool Ended(DWORD ms, DWORD* code = nullptr) const;

 private:
  // A buffer in the program's memory for one message's data.
  class Remote {
   public:
    Remote(HANDLE process, std::size_t size);
    ~Remote();
    void* At() const { return at_; }
    bool Write(const void* data, std::size_t size, std::size_t offset = 0) const;
    bool Read(void* data, std::size_t size, std::size_t offset = 0) const;

   private:
    HANDLE process_;
    void* at_;
  };

  platform::UniqueKernelHandle process_;
  DWORD pid_ = 0;
  HWND main_ = nullptr;
};

}  // namespace vexa::test

#endif
