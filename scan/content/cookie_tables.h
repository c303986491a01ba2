// The three tables of the tracking-cookie detector.
#ifndef VEXA_SCAN_CONTENT_COOKIE_TABLES_H
#define VEXA_SCAN_CONTENT_COOKIE_TABLES_H

#include <array>
#include <string_view>

namespace vexa::scan::content {

// A text looked for in the upper-cased path and the name it reports. The
// first row whose text occurs anywhere in the path wins.
struct CookiePathRow {
  std::string_view text;
  std::string_view name;
};
extern const std::array<CookiePathRow, 31> kCookiePathRows;

// Upper-case domain names, looked for in the path of a cookie file that
// holds at least one byte.
extern const std::array<std::string_view, 3> kTrackingDomains;

// Wildcard patterns over the lower-cased cookie name (user@site[n]).
extern const std::array<std::string_view, 400> kCookieNamePatterns;

// What the domain table and the name patterns report.
constexpr std::string_view kTrackingCookieName = "Tracking cookie";

}  // namespace vexa::scan::content

#endif
