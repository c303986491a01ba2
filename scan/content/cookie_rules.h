// The steps of the tracking-cookie detector that look at texts only: the
// path table, the domain table and the name patterns.
#ifndef VEXA_SCAN_CONTENT_COOKIE_RULES_H
#define VEXA_SCAN_CONTENT_COOKIE_RULES_H

#include <string>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::scan::content {

// The name of the first path-table row whose text occurs in the path.
bool MatchCookiePath(std::string_view upperPath, const text::CodePage& cp, std::string_view* name);

// Whether the path holds one of the tracking domains.
bool PathHasTrackingDomain(std::string_view upperPath, const text::CodePage& cp);

// The cookie's name: the last path component up to its last dot, at most
// 255 characters, ASCII letters lower-cased.
std::string CookieNameOf(std::string_view upperPath, const text::CodePage& cp);

// "*" runs up to the first occurrence of the character after it, without
// backtracking; the pattern needs to match only a leading part of the name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Whether any name pattern matches the lower-cased cookie name.
bool MatchesCookieNamePattern(std::string_view cookieName);

}  // namespace vexa::scan::content

#endif
