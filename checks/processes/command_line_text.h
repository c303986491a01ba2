// The text rules that turn a startup command line or a native module path
// into the candidates for the platform's program search: native and
// Windows-folder prefixes, commented-out batch lines, DLLs started through
// rundll32, quoted paths and unquoted paths with blanks inside.
#ifndef VEXA_CHECKS_PROCESSES_COMMAND_LINE_TEXT_H
#define VEXA_CHECKS_PROCESSES_COMMAND_LINE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mbcs_text.h"

namespace vexa::checks {

// Paths are at most this long, terminator included.
constexpr std::size_t kMaxCommandPath = 260;

// Drops, in this order, "\??\", "rem ", "\SystemRoot\" and "%SystemRoot%\",
// then puts windowsFolder (ending in a backslash) in front of a line that
// now begins with "System32\". All but the first compare without case.
std::string StripCommandPrefixes(std::string_view line, std::string_view windowsFolder, const text::CodePage& cp);

// For a line that runs "rundll32.exe " (any case, anywhere): the DLL path
// after it, cut before the first comma that follows ".dll"; without ".dll"
// or that comma, everything after "rundll32.exe ". Other lines unchanged.
std::string RundllTarget(std::string_view line, const text::CodePage& cp);

// What the program search tries, in order, for a line of at most 259
// characters: a quoted line gives the quoted text alone; an unquoted one
// gives the text up to each blank or tab in turn, then the whole text.
std::vector<std::string> ExecutableCandidates(std::string_view line, const text::CodePage& cp);

}  // namespace vexa::checks

#endif
