// The checks of the stored win.ini and system.ini entries against the
// programs that run (their file names in the running-process list's order).
// A stored entry whose program runs is reported when it names no folder or
// lies directly in the Windows or system folder.
#ifndef VEXA_CHECKS_STARTUP_INI_CHECKS_H
#define VEXA_CHECKS_STARTUP_INI_CHECKS_H

#include <string_view>
#include <vector>

#include "checks/startup/startup_snapshot.h"

namespace vexa::checks {

using RunningProgramNames = std::vector<std::string_view>;

void CheckWinIniRun(const StartupSnapshot& store, const RunningProgramNames& programs);
void CheckWinIniLoad(const StartupSnapshot& store, const RunningProgramNames& programs);
// Programs are visited from the last; reaching EXPLORER.EXE ends the check.
void CheckSystemIniShell(const StartupSnapshot& store, const RunningProgramNames& programs);

}  // namespace vexa::checks

#endif
