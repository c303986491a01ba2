// A private copy of the built vexa.dll, loaded from a folder of its own:
// its process-wide library belongs to the test alone, and nothing lies
// beside it but what the test put there (a trojan.lib, say). Tests reach it
// only through its exports.
#ifndef VEXA_TESTS_SUPPORT_VEXA_DLL_H
#define VEXA_TESTS_SUPPORT_VEXA_DLL_H

#include <windows.h>
#include <ole2.h>

#include <string>

#include "platform/com_ptr.h"
#include "vexa.h"

namespace vexa::test {

// The test program's folder, where the build puts vexa.dll and the fixtures.
std::string ProgramFolder();

class VexaDll {
 public:
  // Copies vexa.dll from the program's folder to folder\fileName and loads
  // it. The copy stays loaded until the process ends: the default library
  // load may still run on its own thread inside it.
  explicit VexaDll(const std::string& folder, const std::string& fileName = "vexa.dll");
  VexaDll(const VexaDll&) = delete;
  VexaDll& operator=(const VexaDll&) = delete;

  // The program's one copy, in a temporary folder with nothing beside it,
  // so that its default library load finds nothing.
  static VexaDll& Shared();

  HMODULE module() const { return module_; }
  const std::string& folder() const { return folder_; }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT CanUnloadNow() const;

  platform::ComPtr<IClassFactory> Factory(REFCLSID clsid) const;
  // A new object of the class; a test failure is recorded when none is made.
  template <typename T>
  platform::ComPtr<T> Create(REFCLSID clsid, REFIID iid) const {
    platform::ComPtr<T> object;
    CreateInstance(clsid, iid, reinterpret_cast<void**>(object.put()));
    return object;
  }
  platform::ComPtr<IScanKernel> NewKernel() const { return Create<IScanKernel>(CLSID_CScanKernel, IID_IScanKernel); }

 private:
  void CreateInstance(REFCLSID clsid, REFIID iid, void** out) const;

  std::string folder_;
  HMODULE module_ = nullptr;
  PFN_VEXA_DLLGETCLASSOBJECT getClassObject_ = nullptr;
  PFN_VEXA_DLLCANUNLOADNOW canUnloadNow_ = nullptr;
};

}  // namespace vexa::test

#endif
