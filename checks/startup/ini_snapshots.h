// The snapshot of the win.ini "load" and "run" entries and the system.ini
// "shell=" lines. Neither file is written.
#ifndef VEXA_CHECKS_STARTUP_INI_SNAPSHOTS_H
#define VEXA_CHECKS_STARTUP_INI_SNAPSHOTS_H

#include "checks/startup/startup_snapshot.h"

namespace vexa::checks {

void SnapshotWinIniLoad(StartupSnapshot& store);  // every "load" token
void SnapshotWinIniRun(StartupSnapshot& store);   // "run", then "load" tokens without ".EXE"
void SnapshotSystemIni(StartupSnapshot& store);   // every "shell=" line, in any section

}  // namespace vexa::checks

#endif
