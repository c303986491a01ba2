// What the process and module enumeration hands over for every process and
// every module loaded into it, and the callback that receives it. The
// enumerator reuses one record; a callback copies what it keeps.
#ifndef VEXA_PLATFORM_MODULE_RECORD_H
#define VEXA_PLATFORM_MODULE_RECORD_H

#include <windows.h>

namespace vexa::platform {

struct ModuleRecord {
  HANDLE process;  // open for reading during the callback only; none for a record made from the file
  DWORD base;      // load address
  DWORD size;      // image size in bytes
  LONG index;      // position in its process's walk; 0 is the main executable
  BOOL processKnown;  // the main executable of this process is a known program
  BOOL moduleKnown;   // this record is known (always so in a known process)
  char path[MAX_PATH];      // as the platform reports it, possibly "\??\..." or "\SystemRoot\..."
  char fileName[MAX_PATH];
  DWORD processId;        // Toolhelp only; zero under PSAPI
  DWORD parentProcessId;  // Toolhelp only; zero under PSAPI
};

class IModuleCallback {
 public:
  // The result is ignored by the enumerator.
  virtual bool OnModule(const ModuleRecord& record) = 0;

 protected:
  ~IModuleCallback() = default;
};

}  // namespace vexa::platform

#endif
