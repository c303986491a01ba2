// The process scan (check mode 1): collect the modules of the running
// processes that are not known programs, then scan each collected file once
// through the engine's own file scan. The stop request is noticed before
// each file, not during the enumeration.
#ifndef VEXA_CHECKS_PROCESSES_MODULE_CHECKS_H
#define VEXA_CHECKS_PROCESSES_MODULE_CHECKS_H

#include "checks/check_program.h"

namespace vexa::checks {

// Adds the unknown modules of every running process to the engine object's
// UnknownModuleSet (kept from earlier runs).
void CollectUnknownModules(CheckContext& context);

// OnScanFile, stop test and ScanFile for every record of the set, in set
// order; OnItemFound for each infected file. False when stopped.
bool ScanCollectedModules(CheckContext& context);

// The same as steps of a check program.
void CollectUnknownModulesStep(CheckContext& context);
void ScanCollectedModulesStep(CheckContext& context);

}  // namespace vexa::checks

#endif
