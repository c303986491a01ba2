// The file association steps of the system configuration check, in the
// order the runner calls them. A tampered command becomes a registry item;
// the REG and HLP commands are put right on the spot instead.
#ifndef VEXA_CHECKS_ASSOCIATIONS_ASSOCIATION_CHECKS_H
#define VEXA_CHECKS_ASSOCIATIONS_ASSOCIATION_CHECKS_H

#include "checks/check_program.h"

namespace vexa::checks {

void CheckChmAssociation(CheckContext& context);
void CheckScrAssociation(CheckContext& context);
void CheckProgramAssociations(CheckContext& context);  // EXE, COM, BAT, PIF
void CheckTextAssociation(CheckContext& context);
void CheckHtaAssociation(CheckContext& context);
void CheckRegAssociation(CheckContext& context);
void CheckHelpAssociation(CheckContext& context);

}  // namespace vexa::checks

#endif
