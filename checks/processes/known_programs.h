// The built-in table of programs the process and autorun checks leave alone:
// system modules that must lie directly in the system folder, system
// processes, and harmless programs known by their file name alone. Rows are
// searched in order and the first match wins.
#ifndef VEXA_CHECKS_PROCESSES_KNOWN_PROGRAMS_H
#define VEXA_CHECKS_PROCESSES_KNOWN_PROGRAMS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::checks {

// Which lookups a row answers (a bit set).
enum KnownKind : std::uint32_t {
  KnownProcess = 1,  // a process's main executable, or a program started at log-on
  KnownModule = 2,   // a module loaded into processes
};

struct KnownProgramEntry {
  std::uint32_t kind;
  const char* folder;    // "%SYSTEM%", "%WINDOWS%", or "" for the file name alone
  const char* fileName;  // compared without regard to case
};

// 402 rows and a closing row whose fields are null.
extern const KnownProgramEntry KnownProgramTable[];
constexpr std::size_t kKnownProgramRows = 402;

// What a lookup reads of a module: its path as the platform reported it and
// its file name, and the two folders, each ending in a backslash.
struct KnownProgramQuery {
  std::string_view path;
  std::string_view fileName;
  std::string_view systemFolder;
  std::string_view windowsFolder;
};

// The module is a known program for any kind in kindMask. Native paths
// ("\??\", "\SystemRoot\") count as known whatever they name.
bool LookupKnownProgram(const KnownProgramQuery& module, std::uint32_t kindMask, const text::CodePage& cp);

// The name is the file name of some row, whatever its kind and folder.
bool IsKnownProgramName(std::string_view name, const text::CodePage& cp);

}  // namespace vexa::checks

#endif
