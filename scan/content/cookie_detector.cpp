/*
 * Decides from a file's path, size and name whether it is a tracking cookie, without opening it.
 * The path table goes first because its rows carry names of their own; the two later checks share
 * one.
 */
#include <windows.h>

#include "platform/ansi_code_page.h"
#include "platform/unique_handle.h"
#include "scan/content/content_detectors.h"
#include "scan/content/cookie_rules.h"
#include "scan/content/cookie_tables.h"

namespace vexa::scan::content {

bool FindTrackingCookie(const ScanTarget& target, std::string* name) {
  const text::CodePage& cp = platform::ActiveCodePage();
  const std::string& upperPath = target.upperPath;
  std::string_view found;
  if (MatchCookiePath(upperPath, cp, &found)) {
    name->assign(found);
    return true;
  }
  // A cookie with content: the file holds at least one byte.
  if (target.size > 0 && PathHasTrackingDomain(upperPath, cp)) {
    name->assign(kTrackingCookieName);
    return true;
  }
  // Size plays no part here, so an empty file can still be reported by its name.
  if (MatchesCookieNamePattern(CookieNameOf(upperPath, cp))) {
    name->assign(kTrackingCookieName);
    return true;
  }
  return false;
}

}  // namespace vexa::scan::content
