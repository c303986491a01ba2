// The vexasig command line: build, info, dump. Kept apart from main() so the
// tests run the commands in-process.
#ifndef VEXA_TOOLS_VEXASIG_COMMANDS_H
#define VEXA_TOOLS_VEXASIG_COMMANDS_H

#include <ostream>
#include <string>
#include <vector>

namespace vexa::vexasig {

// args excludes the program name. Exit codes: 0 done, 1 the input is wrong
// or a file could not be read or written, 2 the command line is wrong.
int RunVexasig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vexa::vexasig

#endif
