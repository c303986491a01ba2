// The snapshot of the three Run keys: each text value (REG_SZ or
// REG_EXPAND_SZ, under 1024 bytes, ending with its NUL) in enumeration
// order, upper-cased. Other values are skipped silently.
#ifndef VEXA_CHECKS_STARTUP_RUN_KEY_SNAPSHOTS_H
#define VEXA_CHECKS_STARTUP_RUN_KEY_SNAPSHOTS_H

#include "checks/startup/startup_snapshot.h"

namespace vexa::checks {

// A HKLM Run key that cannot be opened for reading and writing tells the
// user, in a message box, that the check needs an administrator.
void SnapshotHklmRun(StartupSnapshot& store);
void SnapshotHklmRunServices(StartupSnapshot& store);
// Sends its location first.
void SnapshotHkcuRun(StartupSnapshot& store);

}  // namespace vexa::checks

#endif
