// Text rules ScanFile applies to the upper-cased path before any detector
// runs. Portable: the code page is a parameter.
#ifndef VEXA_SCAN_SCAN_PATH_H
#define VEXA_SCAN_SCAN_PATH_H

#include <string>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::scan {

// From the last "." to the end, dot included; the whole path when there is
// no dot. The last dot may lie in a folder name (C:\A.B\FILE gives .B\FILE).
// A trail byte that happens to be 0x2E is not a dot.
std::string ExtensionOf(std::string_view upperPath, const text::CodePage& cp);

// Files an earlier repair renamed; they are never examined again.
bool IsQuarantined(std::string_view extension);
// The same rule for a path as ScanFile is given it, whatever its case: a
// host tells from it which files the engine does not examine.
bool IsQuarantinedPath(std::string_view path, const text::CodePage& cp);

// The cookie detector looks only at ".TXT" files under a path holding "\COOKIE".
bool IsCookieCandidate(std::string_view upperPath, std::string_view extension, const text::CodePage& cp);

bool IsDll(std::string_view extension);

}  // namespace vexa::scan

#endif
