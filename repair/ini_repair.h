// CIniRepair: writes an INI item's "NewValue" as its entry.
#ifndef VEXA_REPAIR_INI_REPAIR_H
#define VEXA_REPAIR_INI_REPAIR_H

#include "repair/repair_routine.h"

namespace vexa::repair {

class CIniRepair final : public RepairRoutine {
 public:
  HRESULT STDMETHODCALLTYPE Repair(IReportItem* item, long reserved) override;
};

}  // namespace vexa::repair

#endif
