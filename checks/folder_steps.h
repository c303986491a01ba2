// The folder walks of the check programs.
#ifndef VEXA_CHECKS_FOLDER_STEPS_H
#define VEXA_CHECKS_FOLDER_STEPS_H

#include "checks/check_program.h"

namespace vexa::checks {

void WalkCookieFolder(CheckContext& context);   // recursive
void WalkSystemFolder(CheckContext& context);   // top level only
void WalkWindowsFolder(CheckContext& context);  // top level only

}  // namespace vexa::checks

#endif
