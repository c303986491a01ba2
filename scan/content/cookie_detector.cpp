#include <windows.h>

#include "platform/ansi_code_page.h"
#include "platform/unique_handle.h"
#include "scan/content/content_detectors.h"
#include "scan/content/cookie_rules.h"
#include "scan/content/cookie_tables.h"

namespace vexa::scan::content {
namespace {

// Whether the file opens and its first bytes (up to 1020) hold at least one.
bool HasContent(const char* path) {
  const platform::UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  char start[1020];
  DWORD read = 0;
  return ReadFile(file.get(), start, sizeof start, &read, nullptr) && read > 0;
}

}  // namespace

bool FindTrackingCookie(const ScanTarget& target, std::string* name) {
  const text::CodePage& cp = platform::ActiveCodePage();
  const std::string& upperPath = target.upperPath;
  std::string_view found;
  if (MatchCookiePath(upperPath, cp, &found)) {
    name->assign(found);
    return true;
  }
  if (HasContent(target.path) && PathHasTrackingDomain(upperPath, cp)) {
    name->assign(kTrackingCookieName);
    return true;
  }
  if (MatchesCookieNamePattern(CookieNameOf(upperPath, cp))) {
    name->assign(kTrackingCookieName);
    return true;
  }
  return false;
}

}  // namespace vexa::scan::content
