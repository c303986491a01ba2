// CRegistryRepair: puts a file type's open command back to the system's
// default (SubTypes 0 to 7), or removes a startup value after copying it
// to the subkey "kestoTRQua" of its key (SubType 8).
#ifndef VEXA_REPAIR_REGISTRY_REPAIR_H
#define VEXA_REPAIR_REGISTRY_REPAIR_H

#include "repair/repair_routine.h"

namespace vexa::repair {

// Where a removed startup value is kept, below the key that held it.
constexpr char kBackupSubkey[] = "kestoTRQua";

class CRegistryRepair final : public RepairRoutine {
 public:
  HRESULT STDMETHODCALLTYPE Repair(IReportItem* item, long reserved) override;
};

}  // namespace vexa::repair

#endif
