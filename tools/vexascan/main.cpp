// vexascan: a console host of the vexa engine.
#include <string>
#include <vector>

#include "tools/vexascan/command_line.h"
#include "tools/vexascan/commands.h"
#include "tools/vexascan/interrupt.h"
#include "tools/vexascan/terminal.h"
#include "tools/vexascan/text_encoding.h"

int main(int argc, char** argv) {
  using namespace vexa::vexascan;
  Terminal terminal;
  // argv is in the ANSI code page, like every path the engine takes.
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    terminal.Err("vexascan: " + AnsiToUtf8(parsed.error));
    terminal.Err("Try 'vexascan --help'.");
    return kExitError;
  }
  const Options& options = parsed.options;
  switch (options.command) {
    case Command::Help:
      terminal.Out(UsageText());
      return kExitClean;
    case Command::Version:
      terminal.Out("vexascan " VEXASCAN_VERSION);
      return kExitClean;
    case Command::Scan:
      InstallInterruptHandler();
      return RunScan(options, terminal);
    case Command::Check:
      InstallInterruptHandler();
      return RunCheck(options, terminal);
    case Command::Info:
      return RunInfo(options, terminal);
    case Command::Undo:
      return RunUndo(options, terminal);
  }
  return kExitError;
}
