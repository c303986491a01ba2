// The enumeration over PSAPI, for NT-family systems without Toolhelp. It
// knows no process ids of its own records and no parents: those fields stay
// zero. At most 8192 processes and 1024 modules of each are walked.
#ifndef VEXA_PLATFORM_PSAPI_ENUMERATOR_H
#define VEXA_PLATFORM_PSAPI_ENUMERATOR_H

#include <windows.h>
#include <psapi.h>

#include "platform/process_enumerator.h"
#include "platform/unique_handle.h"

namespace vexa::platform {

class CPsapiEnumerator final : public CProcessEnumerator {
 public:
  static constexpr DWORD kMaxProcesses = 8192;
  static constexpr DWORD kMaxModules = 1024;

  bool Initialize() override;
  bool WalkProcesses() override;
  bool WalkModules(DWORD processId) override;

 private:
  using EnumProcessesFn = BOOL(WINAPI*)(DWORD* ids, DWORD bytes, DWORD* needed);
  using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed);
  using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE process, HMODULE module, LPSTR name, DWORD size);
  using GetModuleInformationFn = BOOL(WINAPI*)(HANDLE process, HMODULE module, MODULEINFO* info, DWORD size);

  UniqueModule psapi_;  // kept loaded while the functions are in use
  EnumProcessesFn enumProcesses_ = nullptr;
  EnumProcessModulesFn enumProcessModules_ = nullptr;
  GetModuleFileNameExFn getModuleFileNameEx_ = nullptr;
  GetModuleInformationFn getModuleInformation_ = nullptr;
  DWORD processIds_[kMaxProcesses];
  HMODULE modules_[kMaxModules];
};

}  // namespace vexa::platform

#endif
