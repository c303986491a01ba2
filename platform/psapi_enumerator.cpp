/*
 * Lists process ids through PSAPI, opens each process and reports its modules through the one
 * inherited record. Initialize must succeed before either walk, because both call through the
 * pointers it binds. WalkProcesses resets the index for each process, so that the first module
 * reported decides how the process is classified.
 */
#include "platform/psapi_enumerator.h"

#include "platform/system_library.h"

namespace vexa::platform {

bool CPsapiEnumerator::Initialize() {
  psapi_ = LoadSystemLibrary("PSAPI.DLL");
  if (!psapi_) return false;
  enumProcesses_ = BoundFunction<EnumProcessesFn>(psapi_.get(), "EnumProcesses");
  enumProcessModules_ = BoundFunction<EnumProcessModulesFn>(psapi_.get(), "EnumProcessModules");
  getModuleFileNameEx_ = BoundFunction<GetModuleFileNameExFn>(psapi_.get(), "GetModuleFileNameExA");
  getModuleInformation_ = BoundFunction<GetModuleInformationFn>(psapi_.get(), "GetModuleInformation");
  return enumProcesses_ && enumProcessModules_ && getModuleFileNameEx_ && getModuleInformation_;
}

bool CPsapiEnumerator::WalkProcesses() {
  DWORD bytes = 0;
  if (!enumProcesses_(processIds_, sizeof processIds_, &bytes)) return false;
  // The call reports bytes, not ids: 400 bytes make 100 ids of four bytes.
  const DWORD count = bytes / sizeof processIds_[0];
  for (DWORD i = 0; i < count && i < kMaxProcesses; ++i) {
    record_.index = 0;
    // The result is dropped on purpose of the loop: a process that cannot be opened is passed over
    // and the walk goes on.
    WalkModules(processIds_[i]);
  }
  return true;
}

bool CPsapiEnumerator::WalkModules(DWORD processId) {
  UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process) return false;
  DWORD bytes = 0;
  if (!enumProcessModules_(process.get(), modules_, sizeof modules_, &bytes)) return true;
  const DWORD count = bytes / sizeof modules_[0];
  record_.process = process.get();
  // The byte count is what the full list needs and may exceed the array, so the second test stops
  // at the entries really filled.
  for (DWORD i = 0; i < count && i < kMaxModules; ++i) {
    // A failed query leaves what the record held: the module is still reported.
    MODULEINFO info;
    if (getModuleInformation_(process.get(), modules_[i], &info, sizeof info)) {
      record_.base = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(info.lpBaseOfDll));
      record_.size = info.SizeOfImage;
    }
    char path[MAX_PATH];
    const DWORD length = getModuleFileNameEx_(process.get(), modules_[i], path, MAX_PATH);
    if (length > 0) {
      path[length < MAX_PATH ? length : MAX_PATH - 1] = '\0';
      CopyPathField(record_.path, path);
      CopyPathField(record_.fileName, FileNameOf(record_.path));
    }
    ReportRecord();
  }
  // The handle closes on return, so the record must not keep it.
  record_.process = nullptr;
  return true;
}

}  // namespace vexa::platform
