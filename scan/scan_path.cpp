/*
 * Classifies a path by exact comparison with upper-case literals, so callers must fold case first;
 * only IsQuarantinedPath does that itself.
 */
#include "scan/scan_path.h"

namespace vexa::scan {

std::string ExtensionOf(std::string_view upperPath, const text::CodePage& cp) {
  const std::size_t dot = text::FindLastChar(upperPath, '.', cp);
  // With no dot in it, the returned path can equal none of the dotted extensions tested below.
  if (dot == std::string_view::npos) return std::string(upperPath);
  return std::string(upperPath.substr(dot));
}

bool IsQuarantined(std::string_view extension) { return extension == ".MALICIOUS"; }

bool IsQuarantinedPath(std::string_view path, const text::CodePage& cp) {
  return IsQuarantined(ExtensionOf(text::Upper(path, cp), cp));
}

bool IsCookieCandidate(std::string_view upperPath, std::string_view extension, const text::CodePage& cp) {
  // No closing backslash is asked for, so C:\COOKIES\A.TXT and C:\COOKIE1.TXT both pass.
  return extension == ".TXT" && text::ContainsText(upperPath, "\\COOKIE", cp);
}

bool IsDll(std::string_view extension) { return extension == ".DLL"; }

}  // namespace vexa::scan
