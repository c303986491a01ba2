// The commands; each returns the program's exit code.
#ifndef VEXA_TOOLS_VEXASCAN_COMMANDS_H
#define VEXA_TOOLS_VEXASCAN_COMMANDS_H

#include "tools/vexascan/command_line.h"
#include "tools/vexascan/terminal.h"

namespace vexa::vexascan {

constexpr int kExitClean = 0;
constexpr int kExitFound = 1;
constexpr int kExitError = 2;
// A scan or check stopped by Ctrl+C before its end, whatever it saw until
// then: a shell's code for a program ended by SIGINT.
constexpr int kExitInterrupted = 130;

int RunScan(const Options& options, Terminal& terminal);
int RunCheck(const Options& options, Terminal& terminal);
int RunInfo(const Options& options, Terminal& terminal);
int RunUndo(const Options& options, Terminal& terminal);

}  // namespace vexa::vexascan

#endif
