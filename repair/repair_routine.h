// What the three repair routines share: IItemRepair on an object that lives
// as long as the module and is never handed out, so it counts no references.
#ifndef VEXA_REPAIR_REPAIR_ROUTINE_H
#define VEXA_REPAIR_REPAIR_ROUTINE_H

#include <windows.h>

#include "vexa.h"

namespace vexa::repair {

class RepairRoutine : public IItemRepair {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IItemRepair)) {
      *out = static_cast<IItemRepair*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

 protected:
  RepairRoutine() = default;
  ~RepairRoutine() = default;
};

}  // namespace vexa::repair

#endif
