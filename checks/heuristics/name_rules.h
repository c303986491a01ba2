// The file-name rules of the drive heuristics, over narrow text in an ANSI
// code page: which names pass for the system's own programs, and which
// hide a program behind a harmless-looking extension.
#ifndef VEXA_CHECKS_HEURISTICS_NAME_RULES_H
#define VEXA_CHECKS_HEURISTICS_NAME_RULES_H

#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::checks::heuristics {

// The name ends in ".dll", ".exe", ".pif", ".bat", ".com" or ".scr", in
// exactly that letter case: names of the system folders that root files
// are compared with.
bool HasSystemExecutableExtension(std::string_view name, const text::CodePage& cp);

// The file name has a program's extension (".exe", ".scr", ...) right
// behind a document's or picture's (".doc", ".jpg", ...), in any letter
// case: "report.doc.exe".
bool HasDeceptiveDoubleExtension(std::string_view name, const text::CodePage& cp);

}  // namespace vexa::checks::heuristics

#endif
