// vexascan's command line: commands, options and their operands.
//
// Portable (no Win32): the program hands over its ANSI argv, and paths stay
// byte strings in the caller's code page.
#ifndef VEXA_TOOLS_VEXASCAN_COMMAND_LINE_H
#define VEXA_TOOLS_VEXASCAN_COMMAND_LINE_H

#include <string>
#include <vector>

namespace vexa::vexascan {

enum class Command { Help, Version, Scan, Check, Info, Undo };
enum class ProfileChoice { Default, Full, Flagged };
// What a repair does with a file that was found.
enum class FileAction { None, Delete, Rename };

struct Options {
  Command command = Command::Help;
  bool recursive = false;      // scan: enter subfolders
  bool infected_only = false;  // scan: print findings only
  bool json = false;
  bool quiet = false;
  std::vector<std::string> libraries;  // --lib, in command-line order
  ProfileChoice profile = ProfileChoice::Default;
  std::vector<std::string> paths;  // scan operands
  int mode = 0;                    // check operand, 1 to 4
  bool repair = false;             // check --repair (scan: set by --action)
  FileAction action = FileAction::None;  // --action; a check's repair renames by default
  std::string journal;             // --journal; empty: the default place
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // empty when the command line is valid
};

// args: the arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace vexa::vexascan

#endif
