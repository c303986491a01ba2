/*
 * Judges a debugger entry in two steps: the whole value, lower-cased once, is held against the
 * tool list, and only if no tool is found is it cut down to the program it starts. An empty result
 * tells the caller there is nothing to report.
 */
#include "checks/heuristics/debugger_rules.h"

namespace vexa::checks::heuristics {

namespace {

constexpr std::string_view kDebuggingTools[] = {"ntsd",     "msdev", "devenv",   "windbg",  "delphi32",
                                                "bcb",      "drwatson", "drwtsn32", "procexp"};

bool NamesDebuggingTool(std::string_view lowered, const text::CodePage& cp) {
  for (std::string_view tool : kDebuggingTools) {
    if (text::ContainsText(lowered, tool, cp)) return true;
  }
  return false;
}

std::string_view ProgramOf(std::string_view value, const text::CodePage& cp) {
  // A lone quote fails the size test and falls to the blank rule. With no closing quote the search
  // gives npos, so substr keeps the whole rest.
  if (value.size() > 1 && value[0] == '"') {
    const std::string_view quoted = value.substr(1);
    return quoted.substr(0, text::FindFirstChar(quoted, '"', cp));
  }
  return value.substr(0, text::FindFirstChar(value, ' ', cp));
}

}  // namespace

std::string SuspectDebuggerProgram(std::string_view value, const text::CodePage& cp) {
  const std::string lowered = text::Lower(value, cp);
  if (NamesDebuggingTool(lowered, cp)) return std::string();
  // ProgramOf returns a view into the local string, so it must be copied before returning.
  return std::string(ProgramOf(lowered, cp));
}

// A trail byte is never ':' (0x3A) and a double-byte character never begins
// with a backslash, so plain byte tests suffice.
bool NeedsProgramLookup(std::string_view program) {
  const bool drivePath = program.size() > 1 && program[1] == ':';
  const bool networkPath = program.size() > 1 && program[0] == '\\' && program[1] == '\\';
  return !drivePath && !networkPath;
}

}  // namespace vexa::checks::heuristics
