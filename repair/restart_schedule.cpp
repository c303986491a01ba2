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

// The short (8.3) form, which Windows 9x's start-up reads; the path itself
// when the platform has none (a name no file bears yet).
std::string ShortForm(const char* path) {
  char shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
  if (length == 0 || length >= sizeof shortPath) return path;
  return std::string(shortPath, length);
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

bool ScheduleInWininit(const char* source, const char* target) {
  const std::string shortSource = ShortForm(source);
  const std::string shortTarget = target ? ShortForm(target) : std::string("NUL");
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return false;
  const std::string file = std::string(windows, length) + "\\Wininit.ini";

  const WininitLock lock;
  if (!lock.Held()) return false;
  std::string section;
  if (!ReadWholeSection(file, &section)) return false;
  const std::string rewritten =
      AppendRenameLine(section, shortTarget, shortSource, platform::ActiveCodePage());
  return WritePrivateProfileSectionA("Rename", rewritten.c_str(), file.c_str()) != FALSE;
}

}  // namespace

bool ScheduleAtRestart(const char* source, const char* target) {
  try {
    if (IsNtFamily()) {
      // A rename replaces a file of the target's name; a deletion has no target.
      const DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (target ? MOVEFILE_REPLACE_EXISTING : 0);
      return MoveFileExA(source, target, flags) != FALSE;
    }
    return ScheduleInWininit(source, target);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace vexa::repair
