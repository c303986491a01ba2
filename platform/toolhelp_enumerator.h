// The enumeration over the Toolhelp snapshot functions of KERNEL32. On the
// 9x family a process's main executable is also read from its file, as the
// module walk there reports it only among the others.
#ifndef VEXA_PLATFORM_TOOLHELP_ENUMERATOR_H
#define VEXA_PLATFORM_TOOLHELP_ENUMERATOR_H

#include <windows.h>
#include <tlhelp32.h>

#include "platform/process_enumerator.h"

namespace vexa::platform {

class CToolhelpEnumerator final : public CProcessEnumerator {
 public:
  bool Initialize() override;
  bool WalkProcesses() override;
  bool WalkModules(DWORD processId) override;

 private:
  using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD flags, DWORD processId);
  using ProcessWalkFn = BOOL(WINAPI*)(HANDLE snapshot, PROCESSENTRY32* entry);
  using ModuleWalkFn = BOOL(WINAPI*)(HANDLE snapshot, MODULEENTRY32* entry);

  // The 9x family: the record of the main executable, made from its file.
  // False when the file cannot be mapped as an image.
  bool ReportImageFile(const PROCESSENTRY32& process);
  bool MainExecutablePath(const PROCESSENTRY32& process, char (&path)[MAX_PATH]);

  CreateSnapshotFn createSnapshot_ = nullptr;
  ProcessWalkFn process32First_ = nullptr;
  ProcessWalkFn process32Next_ = nullptr;
  ModuleWalkFn module32First_ = nullptr;
  ModuleWalkFn module32Next_ = nullptr;
};

}  // namespace vexa::platform

#endif
