/*
 * Helpers that cross from Win32 to the Linux side of Wine: one translates a path, one starts a
 * native program and polls for its effect, and one reads a size that such a poll can test.
 * Failures come back as an empty string, false or -1, never as an exception of their own.
 */
#include "tests/support/unix_side.h"

#include <windows.h>

#include <cstdlib>
#include <memory>

#include "platform/unique_handle.h"

namespace vexa::test {

std::string UnixPath(const std::string& windowsPath) {
  using Convert = char*(CDECL*)(const wchar_t*);
  // Only Wine exports this function, so it is looked up at run time; on Windows the result is an
  // empty path.
  const auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  std::wstring wide(windowsPath.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (length == 0) return {};
  char* unix = convert(wide.c_str());
  if (!unix) return {};
  std::string path(unix);
  // Wine allocates the name on the process heap, so it must be freed there.
  HeapFree(GetProcessHeap(), 0, unix);
  return path;
}

bool RunUnix(const std::string& program, const std::vector<std::string>& arguments,
             const std::function<bool()>& done) {
  // Wine starts a Linux program named by its path on drive Z: natively.
  std::string command = "\"Z:" + program + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  const platform::UniqueKernelHandle thread(process.hThread);
  const platform::UniqueKernelHandle child(process.hProcess);
  // Up to 1000 polls, 10 ms apart, with one more after the last sleep. On a timeout the program is
  // left running.
  for (int waited = 0; waited < 10000; waited += 10) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

long long ListedSize(const std::string& windowsPath) {
  WIN32_FIND_DATAA found;
  const platform::UniqueFind listing(FindFirstFileA(windowsPath.c_str(), &found));
  if (!listing) return -1;
  // The high half counts units of 4 GiB: high 1 and low 0 give 4294967296.
  return (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

}  // namespace vexa::test
