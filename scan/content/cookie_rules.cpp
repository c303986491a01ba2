/*
 * Matches paths and cookie names against the constant tables, stopping at the first hit.
 * CookieNameOf prepares the lower-cased name that MatchesCookieNamePattern expects.
 */
#include "scan/content/cookie_rules.h"

#include "scan/content/cookie_tables.h"

namespace vexa::scan::content {

bool MatchCookiePath(std::string_view upperPath, const text::CodePage& cp, std::string_view* name) {
  for (const CookiePathRow& row : kCookiePathRows) {
    if (text::ContainsText(upperPath, row.text, cp)) {
      *name = row.name;
      return true;
    }
  }
  return false;
}

bool PathHasTrackingDomain(std::string_view upperPath, const text::CodePage& cp) {
  for (std::string_view domain : kTrackingDomains) {
    if (text::ContainsText(upperPath, domain, cp)) return true;
  }
  return false;
}

std::string CookieNameOf(std::string_view upperPath, const text::CodePage& cp) {
  constexpr std::size_t kMaxNameChars = 255;
  // The search takes the code page because a backslash byte can be the second half of a
  // double-byte character. C:\COOKIES\ME@SITE[1].TXT gives me@site[1].
  const std::size_t separator = text::FindLastChar(upperPath, '\\', cp);
  std::string_view name = separator == std::string_view::npos ? upperPath : upperPath.substr(separator + 1);
  const std::size_t dot = text::FindLastChar(name, '.', cp);
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return text::Lower(name.substr(0, kMaxNameChars), cp);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  while (p < pattern.size()) {
    if (pattern[p] == '*') {
      // A "*" at the very end has no stop character: it takes the rest.
      if (p + 1 == pattern.size()) return true;
      const std::size_t stop = name.find(pattern[p + 1], n);
      if (stop == std::string_view::npos) return false;
      n = stop + 1;
      p += 2;
    } else {
      // The length test must come first, since the name may end before the pattern does.
      if (n == name.size() || name[n] != pattern[p]) return false;
      ++n;
      ++p;
    }
  }
  return true;
}

bool MatchesCookieNamePattern(std::string_view cookieName) {
  for (std::string_view pattern : kCookieNamePatterns) {
    if (WildcardMatch(pattern, cookieName)) return true;
  }
  return false;
}

}  // namespace vexa::scan::content
