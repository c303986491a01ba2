// The checks of the stored Run key values: the file each Run value starts is
// scanned (Run keys, not Runservices), and a value whose program runs is
// judged by the folder its command line names.
#ifndef VEXA_CHECKS_STARTUP_RUN_KEY_CHECKS_H
#define VEXA_CHECKS_STARTUP_RUN_KEY_CHECKS_H

#include <windows.h>

#include <string_view>
#include <vector>

#include "checks/startup/run_keys.h"
#include "checks/startup/startup_snapshot.h"

namespace vexa::checks {

using RunningProgramNames = std::vector<std::string_view>;

// Reports first the scanned targets' items (entries from the last to the
// first), then the judged entries'.
void CheckHklmRun(const StartupSnapshot& store, const RunningProgramNames& programs);
void CheckHklmRunServices(const StartupSnapshot& store, const RunningProgramNames& programs);
void CheckHkcuRun(const StartupSnapshot& store, const RunningProgramNames& programs);

// An infected target gives the scan's file item, then a registry item for
// the value.
void ScanRunTarget(const StartupSnapshot& store, const RunEntry& entry, LONG root);
// For an entry whose base name is that of a running program.
void JudgeRunEntry(const StartupSnapshot& store, const RunEntry& entry, const char* keyPath, LONG root);

}  // namespace vexa::checks

#endif
