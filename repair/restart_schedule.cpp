#include "repair/restart_schedule.h"

#include <windows.h>

#include <new>
#include <string>

#include "platform/ansi_code_page.h"
#include "platform/unique_handle.h"
#include "repair/rename_section.h"

namespace vexa::repair {

namespace {

constexpr DWORD kSectionBuffer = 32768;
// Far beyond any real section; only a corrupt file reaches it, and then
// nothing is written rather than a cut copy.
constexpr DWORD kLargestSection = 16u * 1024 * 1024;

bool IsNtFamily() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The ANSI form of a path; none when the code page cannot hold it.
bool AnsiPath(const std::wstring& path, std::string* out) {
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  out->assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, &(*out)[0], n, nullptr, nullptr);
  out->resize(static_cast<std::size_t>(n - 1));
  return true;
}

// The short (8.3) form, which Windows 9x's start-up reads; the path itself
// when the platform has none (a name no file bears yet).
std::string ShortForm(const std::string& path) {
  char shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
  if (length == 0 || length >= sizeof shortPath) return path;
  return std::string(shortPath, length);
}

// The profile functions read a file they cannot open as an empty one, and
// the rewrite would then drop every line it held: a Wininit.ini that is
// there must open for reading first.
bool ReadableOrAbsent(const std::string& file, DWORD* error) {
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
    return true;
  const platform::UniqueFile handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) *error = GetLastError();
  return static_cast<bool>(handle);
}

// The whole section: the buffer grows until the section fits, because the
// rewrite replaces the section and a cut copy would drop operations.
bool ReadWholeSection(const std::string& file, std::string* section) {
  for (DWORD size = kSectionBuffer; size <= kLargestSection; size *= 2) {
    section->assign(size, '\0');
    const DWORD length = GetPrivateProfileSectionA("Rename", &(*section)[0], size, file.c_str());
    // size - 2 is the platform's way of saying the buffer was too small.
    if (length < size - 2) {
      section->resize(length);
      return true;
    }
  }
  return false;
}

// Each schedule reads, extends and rewrites the whole section: two at once
// would each write back what the other has not seen, and one operation
// would be lost while both reported it recorded. The mutex is named, so
// repairs in other processes wait too.
constexpr char kWininitMutex[] = "vexa-wininit-rename-section";
constexpr DWORD kWininitWaitMs = 10000;

class WininitLock {
 public:
  WininitLock() : mutex_(CreateMutexA(nullptr, FALSE, kWininitMutex)) {
    if (!mutex_) return;
    const DWORD wait = WaitForSingleObject(mutex_.get(), kWininitWaitMs);
    // An abandoned mutex is ours: its owner ended between read and write,
    // and the section it left is still whole.
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~WininitLock() {
    if (held_) ReleaseMutex(mutex_.get());
  }
  WininitLock(const WininitLock&) = delete;
  WininitLock& operator=(const WininitLock&) = delete;
  bool Held() const { return held_; }

 private:
  platform::UniqueKernelHandle mutex_;
  bool held_ = false;
};

bool ScheduleInWininit(const std::wstring& source, const std::wstring* target, DWORD* error) {
  std::string ansiSource, ansiTarget = "NUL";
  if (!AnsiPath(source, &ansiSource) || (target && !AnsiPath(*target, &ansiTarget))) {
    *error = ERROR_NO_UNICODE_TRANSLATION;  // Windows 9x reads nothing else
    return false;
  }
  const std::string shortSource = ShortForm(ansiSource);
  const std::string shortTarget = target ? ShortForm(ansiTarget) : ansiTarget;
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return false;
  const std::string file = std::string(windows, length) + "\\Wininit.ini";

  const WininitLock lock;
  if (!lock.Held()) {
    *error = ERROR_TIMEOUT;
    return false;
  }
  if (!ReadableOrAbsent(file, error)) return false;
  std::string section;
  if (!ReadWholeSection(file, &section)) {
    *error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  const std::string rewritten =
      AppendRenameLine(section, shortTarget, shortSource, platform::ActiveCodePage());
  if (WritePrivateProfileSectionA("Rename", rewritten.c_str(), file.c_str())) return true;
  *error = GetLastError();
  return false;
}

}  // namespace

bool ScheduleAtRestart(const std::wstring& source, const std::wstring* target, DWORD* error) {
  *error = ERROR_GEN_FAILURE;
  try {
    if (IsNtFamily()) {
      // Without replacement: a file that takes the target's name before the
      // restart keeps it.
      if (MoveFileExW(source.c_str(), target ? target->c_str() : nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
      *error = GetLastError();
      return false;
    }
    return ScheduleInWininit(source, target, error);
  } catch (const std::bad_alloc&) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}

}  // namespace vexa::repair
