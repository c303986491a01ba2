// What starting either kind of worker shares.
#include <string>

#include "tools/host/worker_process.h"

namespace vexa::host {

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the path was cut off, so only a smaller count is
    // taken; otherwise the buffer doubles and the call is made again.
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

platform::CriticalSection& WorkerStartLock() {
  static platform::CriticalSection lock;
  return lock;
}

HANDLE InheritableStdError() {
  // Duplicated once, on the first call, as inheritable; a missing or failed handle leaves null for
  // later calls too.
  static HANDLE copy = [] {
    HANDLE dup = nullptr;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), err, GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
      return static_cast<HANDLE>(nullptr);
    return dup;  // for the process's life: every worker is given it
  }();
  return copy;
}

std::string ExitCodeText(unsigned long code) {
  return "ended with exit code " + std::to_string(code) + (code == 2 ? " (it crashed or failed)" : "");
}

}  // namespace vexa::host
