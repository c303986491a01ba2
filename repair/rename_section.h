// The [Rename] section of Wininit.ini as the profile functions hand it
// over: lines of target=source, each ended by a NUL, the last one followed
// by one more NUL. Windows 9x carries the lines out at its next start; a
// target of "NUL" deletes the source.
//
// Portable (no Win32), so the rewrite is tested and fuzzed natively.
#ifndef VEXA_REPAIR_RENAME_SECTION_H
#define VEXA_REPAIR_RENAME_SECTION_H

#include <string>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::repair {

// The section with target=source appended after every line it held, in
// order, each line of target=source form trimmed of white space around
// its two halves, a line without "=" kept exactly as it was. Reading stops
// at the first empty line (the section's end); nothing is ever cut, so
// the result is as long as the lines need.
std::string AppendRenameLine(std::string_view section, std::string_view target, std::string_view source,
                             const text::CodePage& cp);

}  // namespace vexa::repair

#endif
