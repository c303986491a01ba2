// The built vexa.dll, loaded once per test program from a private copy in a
// folder of its own, so that no trojan.lib lies beside it and the default
// library load finds nothing. Tests reach it only through its exports.
#ifndef VEXA_TESTS_ENGINE_VEXA_DLL_H
#define VEXA_TESTS_ENGINE_VEXA_DLL_H

#include <windows.h>
#include <ole2.h>

#include <string>

#include "platform/com_ptr.h"
#include "vexa.h"

namespace vexa::test {

class VexaDll {
 public:
  static VexaDll& Get();

  HMODULE module() const { return module_; }
  const std::string& folder() const { return folder_; }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const { return getClassObject_(clsid, iid, out); }
  HRESULT CanUnloadNow() const { return canUnloadNow_(); }

  platform::ComPtr<IClassFactory> Factory(REFCLSID clsid) const;
  template <typename T>
  platform::ComPtr<T> Create(REFCLSID clsid, REFIID iid) const {
    platform::ComPtr<T> object;
    if (auto factory = Factory(clsid)) factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(object.put()));
    return object;
  }
  platform::ComPtr<IScanKernel> NewKernel() const { return Create<IScanKernel>(CLSID_CScanKernel, IID_IScanKernel); }

 private:
  VexaDll();

  std::string folder_;
  HMODULE module_ = nullptr;
  PFN_VEXA_DLLGETCLASSOBJECT getClassObject_ = nullptr;
  PFN_VEXA_DLLCANUNLOADNOW canUnloadNow_ = nullptr;
};

}  // namespace vexa::test

#endif
