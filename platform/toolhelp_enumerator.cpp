#include "platform/toolhelp_enumerator.h"

#include <cstdint>

#include "platform/ansi_code_page.h"
#include "platform/image_file.h"
#include "platform/mbcs_text.h"
#include "platform/system_library.h"
#include "platform/unique_handle.h"

namespace vexa::platform {

namespace {

constexpr DWORD kSnapProcesses = TH32CS_SNAPPROCESS;  // 2
constexpr DWORD kSnapModules = TH32CS_SNAPMODULE;     // 8

bool HasFolder(const char* path) {
  return text::FindFirstChar(path, '\\', ActiveCodePage()) != std::string_view::npos;
}

}  // namespace

bool CToolhelpEnumerator::Initialize() {
  UniqueModule kernel(LoadLibraryA("Kernel32.DLL"));
  if (!kernel) return false;
  createSnapshot_ = BoundFunction<CreateSnapshotFn>(kernel.get(), "CreateToolhelp32Snapshot");
  process32First_ = BoundFunction<ProcessWalkFn>(kernel.get(), "Process32First");
  process32Next_ = BoundFunction<ProcessWalkFn>(kernel.get(), "Process32Next");
  module32First_ = BoundFunction<ModuleWalkFn>(kernel.get(), "Module32First");
  module32Next_ = BoundFunction<ModuleWalkFn>(kernel.get(), "Module32Next");
  return createSnapshot_ && process32First_ && process32Next_ && module32First_ && module32Next_;
}

bool CToolhelpEnumerator::WalkProcesses() {
  UniqueFile snapshot(createSnapshot_(kSnapProcesses, 0));
  if (!snapshot) return false;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = process32First_(snapshot.get(), &entry); more; more = process32Next_(snapshot.get(), &entry)) {
    record_.index = 0;
    record_.processId = entry.th32ProcessID;
    record_.parentProcessId = entry.th32ParentProcessID;
    // On the 9x family the module walk goes on from index 1 after the
    // record made from the file, so the main executable comes twice. When
    // the file cannot be read, the walk's own first module (the main
    // executable there too) takes index 0: the process is still looked at.
    if (platformId_ == kPlatform9x) ReportImageFile(entry);
    WalkModules(entry.th32ProcessID);
  }
  return true;
}

bool CToolhelpEnumerator::WalkModules(DWORD processId) {
  UniqueKernelHandle process(OpenProcess(PROCESS_VM_READ, FALSE, processId));
  if (!process) return false;
  UniqueFile snapshot(createSnapshot_(kSnapModules, processId));
  if (!snapshot) return false;
  record_.process = process.get();
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = module32First_(snapshot.get(), &entry); more; more = module32Next_(snapshot.get(), &entry)) {
    record_.base = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(entry.modBaseAddr));
    record_.size = entry.modBaseSize;
    record_.processId = entry.th32ProcessID;
    CopyPathField(record_.path, entry.szExePath);
    CopyPathField(record_.fileName, entry.szModule);
    ReportRecord();
  }
  record_.process = nullptr;
  return true;
}

// The entry names the executable by its full path on a real 9x system; a
// bare name (as some systems report it) is completed from the process's
// first module, which is its executable.
bool CToolhelpEnumerator::MainExecutablePath(const PROCESSENTRY32& process, char (&path)[MAX_PATH]) {
  if (HasFolder(process.szExeFile)) {
    CopyPathField(path, process.szExeFile);
    return true;
  }
  UniqueFile snapshot(createSnapshot_(kSnapModules, process.th32ProcessID));
  if (!snapshot) return false;
  MODULEENTRY32 first = {};
  first.dwSize = sizeof first;
  if (!module32First_(snapshot.get(), &first)) return false;
  CopyPathField(path, first.szExePath);
  return true;
}

bool CToolhelpEnumerator::ReportImageFile(const PROCESSENTRY32& process) {
  char path[MAX_PATH];
  if (!MainExecutablePath(process, path)) return false;
  MappedImage image;
  if (MapImageFile(path, image) != ImageMapResult::Mapped) return false;
  record_.process = nullptr;
  record_.base = image.headers().imageBase;
  record_.size = image.headers().imageSize;
  CopyPathField(record_.path, path);
  CopyPathField(record_.fileName, FileNameOf(path));
  ReportRecord();
  return true;
}

}  // namespace vexa::platform
