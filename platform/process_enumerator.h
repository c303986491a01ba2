// Process and module enumeration over whichever platform interface exists:
// the Toolhelp snapshot functions of KERNEL32 or, where they are missing,
// PSAPI, both bound by name at run time so that the engine loads on systems
// that lack either. Every record is classified against the known-program
// table before the callback sees it.
//
// Use: CreateProcessEnumerator, SetCallback, WalkProcesses, then let the
// owner go (ReleaseProcessEnumerator). On the NT family the debug privilege
// of the whole process is enabled from creation to release, and disabled at
// release whatever it was before.
#ifndef VEXA_PLATFORM_PROCESS_ENUMERATOR_H
#define VEXA_PLATFORM_PROCESS_ENUMERATOR_H

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/module_record.h"

namespace vexa::platform {

constexpr DWORD kPlatform9x = VER_PLATFORM_WIN32_WINDOWS;  // 1
constexpr DWORD kPlatformNt = VER_PLATFORM_WIN32_NT;       // 2

// The platform id that GetVersionExA reports; 0 when it fails.
DWORD PlatformId();

class CProcessEnumerator {
 public:
  virtual ~CProcessEnumerator() = default;
  CProcessEnumerator(const CProcessEnumerator&) = delete;
  CProcessEnumerator& operator=(const CProcessEnumerator&) = delete;

  // Binds the platform functions by name; false when one is missing.
  virtual bool Initialize() = 0;
  // Walks every process and, through WalkModules, its modules.
  virtual bool WalkProcesses() = 0;
  virtual bool WalkModules(DWORD processId) = 0;

  void SetCallback(IModuleCallback* callback) { callback_ = callback; }
  DWORD platformId() const { return platformId_; }

 protected:
  CProcessEnumerator();

  // The current record against the known-program table (kind bits).
  bool LookupKnownProgram(std::uint32_t kindMask) const;
  // Index 0 decides for its process; later modules of a known process are
  // known without a lookup.
  void ClassifyRecord();
  // Classifies the current record, hands it to the callback and moves the
  // index on.
  void ReportRecord();

  char systemFolder_[MAX_PATH];   // ends in a backslash
  char windowsFolder_[MAX_PATH];  // ends in a backslash
  IModuleCallback* callback_ = nullptr;
  ModuleRecord record_;
  DWORD platformId_;
};

struct ProcessEnumeratorRelease {
  void operator()(CProcessEnumerator* enumerator) const;
};
using ProcessEnumeratorOwner = std::unique_ptr<CProcessEnumerator, ProcessEnumeratorRelease>;

// An initialized enumerator, or none when neither interface is usable.
ProcessEnumeratorOwner CreateProcessEnumerator();
// Undoes the privilege change (NT family) and destroys the enumerator.
void ReleaseProcessEnumerator(CProcessEnumerator* enumerator);

// Enables or disables SeDebugPrivilege in the process token; does nothing
// and succeeds on the 9x family. A partial assignment counts as failure.
bool SetDebugPrivilege(bool enable);

// Copies text into a 260-character field, cut to fit and always terminated.
void CopyPathField(char (&field)[MAX_PATH], const char* text);
// After the last backslash (never a trail byte); the whole path without one.
const char* FileNameOf(const char* path);

}  // namespace vexa::platform

#endif
