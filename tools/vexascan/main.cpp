// vexascan: a console host of the vexa engine.
#include <string>
#include <vector>

#include "tools/vexascan/command_line.h"
#include "tools/vexascan/commands.h"
#include "tools/host/crash_handler.h"
#include "tools/host/interrupt.h"
#include "tools/vexascan/json_line.h"
#include "tools/host/message_language.h"
#include "tools/vexascan/terminal.h"
#include "tools/vexascan/terminal_output.h"
#include "tools/host/worker_command.h"
#include "tools/host/text_encoding.h"

// The wide entry point: arguments keep every character, also those the
// ANSI code page cannot hold; they are UTF-8 from here on.
int wmain(int argc, wchar_t** argv) {
  using namespace vexa::vexascan;
  using namespace vexa::host;
  // Comes first, so that argument conversion and parsing run with the handler installed.
  InstallCrashHandler();
  Terminal terminal;
  std::vector<std::string> args;
  // Starts at 1 because argv[0] is the program name, which ParseCommandLine does not expect.
  for (int i = 1; i < argc; ++i) args.push_back(WideToUtf8(argv[i]));
  const ParsedCommandLine parsed = ParseCommandLine(args);
  // Tested before the command, since Options may be half filled when there is an error. The
  // message can quote what the user typed, hence ShownText.
  if (!parsed.error.empty()) {
    terminal.Err("vexascan: " + ShownText(parsed.error));
    terminal.Err("Try 'vexascan --help'.");
    return kExitError;
  }
  const Options& options = parsed.options;
  // Set before any command runs, so that it is in force for all of them.
  SetMessageLanguage(MessageLanguageOf(options.language));
  switch (options.command) {
    case Command::Help:
      terminal.Out(UsageText());
      return kExitClean;
    case Command::Version:
      terminal.Out("vexascan " VEXASCAN_VERSION);
      return kExitClean;
    case Command::Scan:
      // Scan and check are the commands that can end with kExitInterrupted; the others run without
      // this handler.
      InstallInterruptHandler();
      return RunScan(options, terminal);
    case Command::Check:
      InstallInterruptHandler();
      return RunCheck(options, terminal);
    case Command::Info:
      return RunInfo(options, terminal);
    case Command::Undo:
      return RunUndo(options, terminal);
    case Command::Worker:
      {
        TerminalOutput output(options, terminal);
        return vexa::host::RunWorker(EngineOptionsOf(options), options.follow_links, output);
      }
  }
  // Reached only for a command value that has no case above.
  return kExitError;
}
