#include "checks/folder_steps.h"

#include <shlobj.h>

#include <cstring>

#include "engine/scan_kernel.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/unique_handle.h"

namespace vexa::checks {

namespace {

constexpr int kCookiesFolderId = 0x21;  // CSIDL_COOKIES

// The walker joins names to folders with one backslash; only a root such as
// "C:\" comes with one of its own.
void DropTrailingBackslash(char* folder) {
  const std::size_t length = std::strlen(folder);
  if (length > 0 && text::FindLastChar(folder, '\\', platform::ActiveCodePage()) == length - 1) {
    folder[length - 1] = '\0';
  }
}

// Bound by name so that vexa.dll does not need the function at load time.
bool QueryCookiesFolder(char (&folder)[MAX_PATH]) {
  using QueryFolder = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
  platform::UniqueModule shell(LoadLibraryA("shell32.dll"));
  if (!shell) return false;
  const auto query = reinterpret_cast<QueryFolder>(
      reinterpret_cast<void*>(GetProcAddress(shell.get(), "SHGetSpecialFolderPathA")));
  folder[0] = '\0';
  return query && query(nullptr, folder, kCookiesFolderId, FALSE) && folder[0] != '\0';
}

// A folder query that failed or would not fit leaves nothing to walk (an
// empty path would list the current drive's root instead).
bool Fits(UINT length) { return length > 0 && length < MAX_PATH; }

void WalkTopLevel(CheckContext& context, char* folder) {
  DropTrailingBackslash(folder);
  context.engine->WalkFolder(folder, false);
}

}  // namespace

void WalkCookieFolder(CheckContext& context) {
  char folder[MAX_PATH];
  if (!QueryCookiesFolder(folder)) return;
  DropTrailingBackslash(folder);
  context.engine->WalkFolder(folder, true);
}

void WalkSystemFolder(CheckContext& context) {
  char folder[MAX_PATH];
  if (Fits(GetSystemDirectoryA(folder, MAX_PATH))) WalkTopLevel(context, folder);
}

void WalkWindowsFolder(CheckContext& context) {
  char folder[MAX_PATH];
  if (Fits(GetWindowsDirectoryA(folder, MAX_PATH))) WalkTopLevel(context, folder);
}

}  // namespace vexa::checks
