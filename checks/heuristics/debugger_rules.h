// The rules for an Image File Execution Options "Debugger" value: the
// debugging tools it may name, and the program it starts.
#ifndef VEXA_CHECKS_HEURISTICS_DEBUGGER_RULES_H
#define VEXA_CHECKS_HEURISTICS_DEBUGGER_RULES_H

#include <string>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::checks::heuristics {

// The program a Debugger value starts, lower-cased: the quoted text after
// an opening double quote, else the text up to the first blank. Empty when
// the value names a known debugging tool anywhere ("ntsd", "windbg", ...)
// or yields no program (it begins with a blank).
std::string SuspectDebuggerProgram(std::string_view value, const text::CodePage& cp);

// Neither a drive path ("C:...") nor a network path ("\\server\..."):
// the platform's program lookup finds it.
bool NeedsProgramLookup(std::string_view program);

}  // namespace vexa::checks::heuristics

#endif
