/*
 * Defines the constant descriptions of the three Run keys that both the snapshot and the check
 * work from. The pointer to member ties a key to its list, so the check reads the list the
 * snapshot filled.
 */
#include "checks/startup/run_keys.h"

#include "checks/registry/registry_key.h"

namespace vexa::checks {

const RunKeySource kHklmRun = {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                               &StartupSnapshot::hklmRun, "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/Run", true};
// With scanTargets false, CheckRunKey goes straight on to matching.
const RunKeySource kHklmRunServices = {kRootLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runservices",
                                       &StartupSnapshot::hklmRunServices,
                                       "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/runservices", false};
const RunKeySource kHkcuRun = {kRootCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                               &StartupSnapshot::hkcuRun, "HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run", true};

}  // namespace vexa::checks
