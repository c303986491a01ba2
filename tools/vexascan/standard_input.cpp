/*
 * Copies standard input in blocks to a new temporary file, whose name the object keeps so that its
 * destructor can delete it. The scan's path is set only after the whole input is copied, so it
 * stays empty when a step fails.
 */
#include "tools/vexascan/standard_input.h"

#include <windows.h>

#include "platform/unique_handle.h"
#include "tools/host/text_encoding.h"

namespace vexa::vexascan {

using host::ErrorText;
using host::WideToUtf8;

StandardInputCopy::~StandardInputCopy() {
  if (!file_.empty()) DeleteFileW(file_.c_str());
}

bool StandardInputCopy::Make(std::string* error) {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  wchar_t name[MAX_PATH] = {};
  // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so both
  // ends are checked.
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(folder, L"vxs", 0, name) == 0) {
    *error = "no temporary file for standard input: " + ErrorText(GetLastError());
    return false;
  }
  file_ = name;  // made (empty) by GetTempFileNameW: removed from here on
  platform::UniqueFile out(CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                       FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!out) {
    *error = "cannot write the copy of standard input: " + ErrorText(GetLastError());
    return false;
  }
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) {
    *error = "there is no standard input to scan";
    return false;
  }
  // Static, to keep 64 KB off the stack; calls share it, so two must not run at once.
  static char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD why = GetLastError();
      if (why == ERROR_BROKEN_PIPE) break;  // the writer closed its end: the end of the data
      *error = "standard input could not be read: " + ErrorText(why);
      return false;
    }
    // A successful read of no bytes is the end of a redirected file; a closed pipe ends through
    // the error above instead.
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(out.get(), buffer, got, &put, nullptr) || put != got) {
      *error = "cannot write the copy of standard input: " + ErrorText(GetLastError());
      return false;
    }
  }
  path_ = WideToUtf8(file_);
  return true;
}

}  // namespace vexa::vexascan
