// CItemRepair: the creatable repair object. Repair reads the item's "Type"
// and hands the item to the routine for that kind of item.
#ifndef VEXA_REPAIR_ITEM_REPAIR_H
#define VEXA_REPAIR_ITEM_REPAIR_H

#include <windows.h>

#include "engine/module.h"
#include "vexa.h"

namespace vexa::repair {

class CItemRepair final : public IItemRepair {
 public:
  // Class-table creator: makes an instance and queries it for riid.
  static HRESULT Create(REFIID riid, void** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE Repair(IReportItem* item, long reserved) override;

 private:
  CItemRepair() = default;
  ~CItemRepair() = default;

  engine::ModuleLock moduleLock_;
  volatile LONG refCount_ = 0;
};

}  // namespace vexa::repair

#endif
