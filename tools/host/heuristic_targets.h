// What a repair may change for a finding that no signature confirmed (the
// file-system heuristics of mode 4): never a system program, and for a
// Debugger hijack the registry value, which is the hijack, rather than the
// program it names.
#ifndef VEXA_TOOLS_HOST_HEURISTIC_TARGETS_H
#define VEXA_TOOLS_HOST_HEURISTIC_TARGETS_H

#include <string>
#include <vector>

namespace vexa::host {

// The path (ANSI) lies directly in the Windows or the system folder, or
// its file name is one the engine's known-program table names.
bool IsSystemProgram(const std::string& path);

// The keys below HKEY_LOCAL_MACHINE (Image File Execution Options\NAME)
// whose "Debugger" value starts the program at path, found the way the
// check finds it.
std::vector<std::string> DebuggerKeysNaming(const std::string& path);

constexpr char kDebuggerValueName[] = "Debugger";

}  // namespace vexa::host

#endif
