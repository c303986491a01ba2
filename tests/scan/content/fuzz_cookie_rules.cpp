// The input is an upper-cased path; up to its first newline it also serves
// as a wildcard pattern for the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/content/cookie_rules.h"

using namespace vexa::scan::content;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexa::text::CodePage gbk = vexa::text::CodePage::Gbk();
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  std::string_view name;
  MatchCookiePath(path, gbk, &name);
  PathHasTrackingDomain(path, gbk);
  const std::string cookieName = CookieNameOf(path, gbk);
  if (cookieName.size() > 255) __builtin_trap();
  MatchesCookieNamePattern(cookieName);

  const std::size_t newline = path.find('\n');
  if (newline != std::string_view::npos) WildcardMatch(path.substr(0, newline), path.substr(newline + 1));
  return 0;
}
