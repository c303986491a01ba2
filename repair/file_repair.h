// CFileRepair: deletes the file a file item names, or renames it with
// ".malicious", as the item's "Action" asks; at the next restart when the
// file cannot be touched now. The outcome goes into "ActionResult".
#ifndef VEXA_REPAIR_FILE_REPAIR_H
#define VEXA_REPAIR_FILE_REPAIR_H

#include "repair/repair_routine.h"

namespace vexa::repair {

class CFileRepair final : public RepairRoutine {
 public:
  HRESULT STDMETHODCALLTYPE Repair(IReportItem* item, long reserved) override;
};

}  // namespace vexa::repair

#endif
