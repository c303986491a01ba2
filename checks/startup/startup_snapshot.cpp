#include "checks/startup/startup_snapshot.h"

#include <windows.h>

#include "checks/startup/path_text.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks {

namespace {

using FolderQuery = UINT(WINAPI*)(LPSTR, UINT);

// Upper-cased, the trailing backslash of a root folder dropped; empty when
// the system cannot tell.
std::string ReadFolder(FolderQuery query) {
  char buffer[MAX_PATH] = {};
  const UINT length = query(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string folder = text::Upper(std::string_view(buffer, length), platform::ActiveCodePage());
  if (!folder.empty() && folder.back() == '\\' &&
      text::FindLastChar(folder, '\\', platform::ActiveCodePage()) == folder.size() - 1) {
    folder.pop_back();
  }
  return folder;
}

// A namespace-scope object: built while the module loads, before any engine
// object exists, and destroyed when it unloads.
StartupSnapshot g_snapshot;

}  // namespace

StartupSnapshot::StartupSnapshot()
    : windowsDir(ReadFolder(&GetWindowsDirectoryA)), systemDir(ReadFolder(&GetSystemDirectoryA)) {}

StartupSnapshot::~StartupSnapshot() = default;

void StartupSnapshot::Clear() {
  hklmRun.clear();
  hkcuRun.clear();
  hklmRunServices.clear();
  shellValues.clear();
  iniRunTokens.clear();
  iniLoadTokens.clear();
}

bool StartupSnapshot::InWindowsOrSystemFolder(std::string_view text) const {
  return checks::InWindowsOrSystemFolder(text, windowsDir, systemDir, platform::ActiveCodePage());
}

StartupSnapshot& TheStartupSnapshot() { return g_snapshot; }

}  // namespace vexa::checks
