// The two passes over the startup entries of a full system check: the
// snapshot copies win.ini, system.ini and the three Run keys into the store;
// the check judges the copies. Neither tests the stop request: the runner
// does, between them.
#ifndef VEXA_CHECKS_STARTUP_STARTUP_SEQUENCES_H
#define VEXA_CHECKS_STARTUP_STARTUP_SEQUENCES_H

#include <string_view>
#include <vector>

#include "checks/startup/startup_snapshot.h"
#include "vexa.h"

namespace vexa::checks {

// Empties the six lists and fills them again.
void TakeStartupSnapshot(StartupSnapshot& store);
// programs: the file names of the running programs, in the running-process
// list's order.
void CheckStartupLocations(StartupSnapshot& store, IFileScan* scanner, const std::vector<std::string_view>& programs);

}  // namespace vexa::checks

#endif
