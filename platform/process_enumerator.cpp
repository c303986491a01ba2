/*
 * Chooses a way to enumerate processes, and holds what the Toolhelp and PSAPI enumerators share:
 * the reused record, its classification and its delivery to the callback. CreateProcessEnumerator
 * also enables the debug privilege on NT, and ReleaseProcessEnumerator disables it again, so an
 * enumerator handed out has to be destroyed through the release step.
 */
#include "platform/process_enumerator.h"

#include <cstring>
#include <new>

#include "checks/processes/known_programs.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/psapi_enumerator.h"
#include "platform/system_library.h"
#include "platform/toolhelp_enumerator.h"
#include "platform/unique_handle.h"

namespace vexa::platform {

namespace {

// A folder with one backslash appended; empty when the platform gives none
// that fits.
void FolderWithBackslash(char (&folder)[MAX_PATH], UINT (WINAPI* query)(LPSTR, UINT)) {
  const UINT length = query(folder, MAX_PATH);
  // The longest folder accepted has 258 characters: the backslash goes to index 258 and the
  // terminator to 259.
  if (length == 0 || length >= MAX_PATH - 1) {
    folder[0] = '\0';
    return;
  }
  folder[length] = '\\';
  folder[length + 1] = '\0';
}

bool ToolhelpPresent() {
  UniqueModule kernel(LoadLibraryA("KERNEL32.DLL"));
  return kernel && GetProcAddress(kernel.get(), "CreateToolhelp32Snapshot") != nullptr;
}

bool PsapiLoadable() { return static_cast<bool>(LoadSystemLibrary("PSAPI.DLL")); }

}  // namespace

DWORD PlatformId() {
  OSVERSIONINFOA version = {};
  // GetVersionExA fails unless the size is set beforehand.
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) ? version.dwPlatformId : 0;
}

void CopyPathField(char (&field)[MAX_PATH], const char* text) {
  // Longer text is cut to 259 characters, so the field is terminated whatever its source.
  const std::size_t length = strnlen(text, MAX_PATH - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// The result points into path and lives only as long as it does; a path ending in a backslash
// gives an empty name.
const char* FileNameOf(const char* path) {
  const std::size_t slash = text::FindLastChar(path, '\\', ActiveCodePage());
  return slash == std::string_view::npos ? path : path + slash + 1;
}

CProcessEnumerator::CProcessEnumerator() : record_(), platformId_(PlatformId()) {
  FolderWithBackslash(systemFolder_, GetSystemDirectoryA);
  FolderWithBackslash(windowsFolder_, GetWindowsDirectoryA);
}

bool CProcessEnumerator::LookupKnownProgram(std::uint32_t kindMask) const {
  return checks::LookupKnownProgram({record_.path, record_.fileName, systemFolder_, windowsFolder_}, kindMask,
                                    ActiveCodePage());
}

// The main executable has to be reported first, at index 0: its answer stays in processKnown and
// decides for the modules that follow. In a known process they need no lookup; elsewhere they may
// match as either kind.
void CProcessEnumerator::ClassifyRecord() {
  if (record_.index == 0) {
    record_.processKnown = record_.moduleKnown = LookupKnownProgram(checks::KnownProcess);
  } else {
    record_.moduleKnown = record_.processKnown || LookupKnownProgram(checks::KnownProcess | checks::KnownModule);
  }
}

void CProcessEnumerator::ReportRecord() {
  ClassifyRecord();
  if (callback_) callback_->OnModule(record_);
  // Advances even without a callback, so the next record counts as a module until the index is set
  // back to 0.
  ++record_.index;
}

// Toolhelp is preferred and PSAPI is tried only where it is absent. The owner comes back empty
// when neither is there, memory runs out or Initialize fails.
ProcessEnumeratorOwner CreateProcessEnumerator() {
  ProcessEnumeratorOwner enumerator;
  if (ToolhelpPresent()) {
    enumerator.reset(new (std::nothrow) CToolhelpEnumerator);
  } else if (PsapiLoadable()) {
    enumerator.reset(new (std::nothrow) CPsapiEnumerator);
  }
  if (!enumerator) return enumerator;
  if (!enumerator->Initialize()) {
    // Never enabled, so nothing to undo: destroy without the release step.
    delete enumerator.release();
    return enumerator;
  }
  // The result is not checked: without the privilege the enumerator is still returned.
  if (enumerator->platformId() == kPlatformNt) SetDebugPrivilege(true);
  return enumerator;
}

void ReleaseProcessEnumerator(CProcessEnumerator* enumerator) {
  if (!enumerator) return;
  // The privilege belongs to the process token, so this switches it off for the whole process.
  if (enumerator->platformId() == kPlatformNt) SetDebugPrivilege(false);
  delete enumerator;
}

void ProcessEnumeratorRelease::operator()(CProcessEnumerator* enumerator) const {
  ReleaseProcessEnumerator(enumerator);
}

bool SetDebugPrivilege(bool enable) {
  // The 9x family has no token privileges to adjust, so this counts as success.
  if (PlatformId() == kPlatform9x) return true;
  UniqueKernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put())) return false;
  TOKEN_PRIVILEGES privileges = {};
  if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) return false;
  privileges.PrivilegeCount = 1;
  // Zero disables the privilege without removing it from the token, so it can be enabled again
  // later.
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  SetLastError(ERROR_SUCCESS);
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
  // ERROR_NOT_ALL_ASSIGNED comes with a TRUE result: only the error tells.
  return GetLastError() == ERROR_SUCCESS;
}

}  // namespace vexa::platform
