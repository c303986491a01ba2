// The two startup steps of the full system check (mode 2): the snapshot,
// then, after the runner's stop test and pause, its judgement with the
// running-process list of the same check and the engine's own scanner.
#ifndef VEXA_CHECKS_STARTUP_STARTUP_STEPS_H
#define VEXA_CHECKS_STARTUP_STARTUP_STEPS_H

#include "checks/check_program.h"

namespace vexa::checks {

void TakeStartupSnapshotStep(CheckContext& context);
void CheckStartupLocationsStep(CheckContext& context);

}  // namespace vexa::checks

#endif
