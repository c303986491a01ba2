/*
 * Gives the tests one loaded copy of vexa.dll, made on the first call of Get. The constructor
 * creates a folder named after the process id, copies the DLL there, loads it and looks up the two
 * exports. A failed copy or load is reported and ends it early, which leaves the module and the
 * export pointers null. Callers therefore check module() before they use anything that calls into
 * the DLL.
 */
#include <windows.h>
#include <initguid.h>

#include "tests/engine/vexa_dll.h"

#include <gtest/gtest.h>

namespace vexa::test {

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\'));
}

std::string PrivateFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA returns a path that already ends in a backslash, so none is added. The process id
  // keeps programs running at the same time apart.
  std::string folder = std::string(temp) + "vexa-engine-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

}  // namespace

VexaDll& VexaDll::Get() {
  static VexaDll dll;
  return dll;
}

VexaDll::VexaDll() : folder_(PrivateFolder()) {
  const std::string copy = folder_ + "\\vexa.dll";
  // FALSE lets the copy replace a file left by an earlier process that had the same id.
  if (!CopyFileA((ProgramFolder() + "\\vexa.dll").c_str(), copy.c_str(), FALSE)) {
    ADD_FAILURE() << "cannot copy vexa.dll beside the test program to " << copy;
    return;
  }
  // Kept loaded until the process ends: the default library load may still
  // run on its own thread.
  module_ = LoadLibraryA(copy.c_str());
  if (!module_) {
    ADD_FAILURE() << "LoadLibrary(" << copy << ") failed, error " << GetLastError();
    return;
  }
  getClassObject_ = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
  canUnloadNow_ = reinterpret_cast<PFN_VEXA_DLLCANUNLOADNOW>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
  if (!getClassObject_ || !canUnloadNow_) ADD_FAILURE() << "vexa.dll lacks its exports";
}

// The result code is dropped: on failure the pointer stays empty, which Create and the tests check
// for.
platform::ComPtr<IClassFactory> VexaDll::Factory(REFCLSID clsid) const {
  platform::ComPtr<IClassFactory> factory;
  GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.put()));
  return factory;
}

}  // namespace vexa::test
