// What every report item class shares: IUnknown with an interlocked count,
// the module lock, and GetValue over the class's property table
// (Derived::kProperties, Derived::kUnknownName).
#ifndef VEXA_ENGINE_REPORT_ITEM_BASE_H
#define VEXA_ENGINE_REPORT_ITEM_BASE_H

#include <windows.h>

#include <utility>

#include "engine/item_properties.h"
#include "engine/module.h"
#include "engine/new_object.h"
#include "vexa.h"

namespace vexa::engine {

template <typename Derived>
class ReportItemBase : public IReportItem {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IReportItem)) {
      *out = static_cast<IReportItem*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refCount_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) delete static_cast<Derived*>(this);
    return count;
  }

  HRESULT STDMETHODCALLTYPE GetValue(const char* name, VARIANT* value, long /*reserved*/) override {
    return ReadProperty(Derived::kProperties, static_cast<const Derived&>(*this), name, value,
                        Derived::kUnknownName);
  }
  HRESULT STDMETHODCALLTYPE SetValue(const char*, const VARIANT*) override { return E_NOTIMPL; }

 protected:
  ReportItemBase() = default;
  ~ReportItemBase() = default;
  ReportItemBase(const ReportItemBase&) = delete;
  ReportItemBase& operator=(const ReportItemBase&) = delete;

 private:
  ModuleLock moduleLock_;
  volatile LONG refCount_ = 0;
};

// A new item with one reference for the caller, or null when memory ran out.
template <typename Item, typename... Args>
IReportItem* NewReportItem(Args&&... args) noexcept {
  Item* item = NewObject<Item>(std::forward<Args>(args)...);
  if (item) item->AddRef();
  return item;
}

}  // namespace vexa::engine

#endif
