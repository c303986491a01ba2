// A path as the file system spells it. Paths reach a repair upper-cased
// (the engine's items) or in their short form (a name the code page cannot
// hold); a case-sensitive folder (a Linux one under Wine) may hold names
// that differ only in letter case, and then the path names no one entry.
#ifndef VEXA_PLATFORM_SPELLED_PATH_H
#define VEXA_PLATFORM_SPELLED_PATH_H

#include <windows.h>

#include <string>

namespace vexa::platform {

// Answered when a name of the path matches more than one entry of its folder.
constexpr DWORD kAmbiguousName = ERROR_DUP_NAME;  // VEXA_REASON_AMBIGUOUS of vexa.h

// Every name after the root ("C:\" or "\\server\share\") replaced by the
// long name of the one entry of its folder it matches, ignoring letter case
// and by long or short name. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (the last
// name), ERROR_PATH_NOT_FOUND (a folder on the way), kAmbiguousName,
// ERROR_INVALID_NAME (no full path, or "." and ".." in it), or the error of
// a folder that cannot be listed.
DWORD SpelledPath(const std::wstring& path, std::wstring* spelled);

}  // namespace vexa::platform

#endif
