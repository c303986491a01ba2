// vexascan's command line: commands, options and their operands.
//
// Portable (no Win32): the program hands over its arguments as UTF-8, so a
// path keeps every character, also those the ANSI code page cannot hold.
#ifndef VEXA_TOOLS_VEXASCAN_COMMAND_LINE_H
#define VEXA_TOOLS_VEXASCAN_COMMAND_LINE_H

#include <string>
#include <vector>

#include "tools/host/host_options.h"

namespace vexa::vexascan {

using host::FileAction;
using host::ProfileChoice;

// Worker: a scan worker process that a parallel scan starts (not for users).
enum class Command { Help, Version, Scan, Check, Info, Worker, Undo };

struct Options {
  Command command = Command::Help;
  bool recursive = false;      // scan: enter subfolders
  bool infected_only = false;  // scan: print findings only
  bool follow_links = false;   // scan: symbolic links met in a walk are followed, not skipped
  bool json = false;
  bool quiet = false;
  std::vector<std::string> libraries;  // --lib, in command-line order
  ProfileChoice profile = ProfileChoice::Default;
  std::vector<std::string> paths;  // scan operands
  int mode = 0;                    // check operand, 1 to 4
  int jobs = 0;                    // scan -j: parallel scans; 0 = one per processor
  // --show-as NAME: how to show the path that follows it (an operand or a
  // --lib file) and everything found under it, with '/' between names.
  // Same size as `paths` and `libraries`; empty where none was given.
  std::vector<std::string> shown_paths;
  std::vector<std::string> shown_libraries;
  std::string language;  // --lang: a locale name such as en_US.UTF-8; empty = the system's
  // scan --worker-launcher PROGRAM: start each worker process through it
  // (tools/host/worker_process.h); empty: start them directly.
  std::string worker_launcher;
  bool repair = false;             // check --repair (scan: set by --action)
  FileAction action = FileAction::None;  // --action; a check's repair renames by default
  std::string journal;             // --journal; empty: the default place
  bool allow_no_signatures = false;  // --allow-no-signatures: scan or check with no library's signatures
};

// The option table, compiled in from tools/vexascan/options.txt (which
// ./vexa reads too).
enum class OptionValue { None, Text, Path, ShownPath };
struct OptionSpec {
  const char* long_name;
  char short_name;  // 0: none
  OptionValue value;
  unsigned commands;  // a mask of the commands it applies to
};
struct OptionTable {
  const OptionSpec* first;
  const OptionSpec* last;
  const OptionSpec* begin() const { return first; }
  const OptionSpec* end() const { return last; }
};
OptionTable AllOptions();

// The operand that names standard input: scan copies what it holds into a
// temporary file of its own and scans that.
constexpr const char* kStandardInput = "-";

struct ParsedCommandLine {
  Options options;
  std::string error;  // empty when the command line is valid
};

// args: the arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();

// What the shared host code takes of the options.
host::EngineOptions EngineOptionsOf(const Options& options);
host::RepairOptions RepairOptionsOf(const Options& options);
host::ScanOptions ScanOptionsOf(const Options& options);

}  // namespace vexa::vexascan

#endif
