// An error the user can act on: "vexascan: PATH: MESSAGE" on standard
// error, and with --json also {"event":"error","path":...,"message":...}
// on standard output, in its place among the results.
#ifndef VEXA_TOOLS_VEXASCAN_ERROR_REPORT_H
#define VEXA_TOOLS_VEXASCAN_ERROR_REPORT_H

#include <string_view>

#include "tools/vexascan/command_line.h"
#include "tools/vexascan/terminal.h"

namespace vexa::vexascan {

// `path` (UTF-8, as shown to the user) may be empty for an error of no path.
void ReportError(Terminal& terminal, const Options& options, std::string_view path, std::string_view message);

}  // namespace vexa::vexascan

#endif
