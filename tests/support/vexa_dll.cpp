/*
 * Including initguid.h ahead of the other headers makes their DEFINE_GUID declarations into
 * definitions here. The constructor copies the DLL, loads the copy and looks up two exports, and
 * all other calls go through those pointers. Any failure is recorded as a test failure and leaves
 * pointers null, which the wrappers answer with E_UNEXPECTED.
 */
#include <windows.h>
#include <initguid.h>

#include "tests/support/vexa_dll.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace vexa::test {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  // A null module means the running executable.
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string program = path;
  return program.substr(0, program.find_last_of('\\'));
}

VexaDll::VexaDll(const std::string& folder, const std::string& fileName) : folder_(folder) {
  const std::string source = ProgramFolder() + "\\vexa.dll";
  const std::string copy = folder_ + "\\" + fileName;
  // FALSE lets the copy replace a file of the same name.
  if (!CopyFileA(source.c_str(), copy.c_str(), FALSE)) {
    ADD_FAILURE() << "cannot copy " << source << " to " << copy << ", error " << GetLastError();
    return;
  }
  module_ = LoadLibraryA(copy.c_str());
  if (!module_) {
    ADD_FAILURE() << "LoadLibrary(" << copy << ") failed, error " << GetLastError();
    return;
  }
  getClassObject_ = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
  canUnloadNow_ = reinterpret_cast<PFN_VEXA_DLLCANUNLOADNOW>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
  if (!getClassObject_ || !canUnloadNow_) ADD_FAILURE() << copy << " lacks its exports";
}

VexaDll& VexaDll::Shared() {
  // The folder must be declared first, because the DLL is copied into it. Both are built once, on
  // first use.
  static TempFolder folder;
  static VexaDll dll(folder.Path());
  return dll;
}

HRESULT VexaDll::GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  return getClassObject_ ? getClassObject_(clsid, iid, out) : E_UNEXPECTED;
}

HRESULT VexaDll::CanUnloadNow() const { return canUnloadNow_ ? canUnloadNow_() : E_UNEXPECTED; }

platform::ComPtr<IClassFactory> VexaDll::Factory(REFCLSID clsid) const {
  platform::ComPtr<IClassFactory> factory;
  // The HRESULT is dropped; callers test the returned pointer instead.
  GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.put()));
  return factory;
}

void VexaDll::CreateInstance(REFCLSID clsid, REFIID iid, void** out) const {
  const platform::ComPtr<IClassFactory> factory = Factory(clsid);
  if (!factory) {
    ADD_FAILURE() << "vexa.dll gave no class factory";
    return;
  }
  const HRESULT hr = factory->CreateInstance(nullptr, iid, out);
  // Anything but S_OK is recorded, even another success code such as S_FALSE.
  if (hr != S_OK) ADD_FAILURE() << "CreateInstance answered 0x" << std::hex << hr;
}

}  // namespace vexa::test
