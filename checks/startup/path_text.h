// The text rules by which the startup and association checks take command
// lines and paths apart. They look only at the text, never at the file
// system, and are multibyte-aware: a backslash, colon or marker is found
// only at a character boundary, so a GBK character whose trail byte is a
// backslash never splits a name. Searches and comparisons are byte for byte.
#ifndef VEXA_CHECKS_STARTUP_PATH_TEXT_H
#define VEXA_CHECKS_STARTUP_PATH_TEXT_H

#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::checks {

// After the last backslash or colon, whichever stands later; the whole text
// when it holds neither. Arguments stay: C:\APP\FOO.EXE /S gives FOO.EXE /S.
std::string_view FileNamePart(std::string_view path, const text::CodePage& cp);
// Up to and including that separator; empty when there is none.
std::string_view FolderPart(std::string_view path, const text::CodePage& cp);
// Before the first occurrence of marker; the whole text without one.
std::string_view TextBefore(std::string_view text, std::string_view marker, const text::CodePage& cp);
// After the first occurrence of marker; empty without one.
std::string_view TextAfter(std::string_view text, std::string_view marker, const text::CodePage& cp);
// The name by which an entry meets a running program: the file name before
// ".EXE" (upper case only, so notepad.exe stays whole).
std::string_view ProgramBaseName(std::string_view fileName, const text::CodePage& cp);
// The text names no folder: neither backslash nor colon.
bool HasNoFolder(std::string_view text, const text::CodePage& cp);
// The text's folder part, upper-cased, is windowsDir or systemDir followed
// by a backslash (both given upper-cased, without a trailing backslash).
bool InWindowsOrSystemFolder(std::string_view text, std::string_view windowsDir, std::string_view systemDir,
                             const text::CodePage& cp);

}  // namespace vexa::checks

#endif
