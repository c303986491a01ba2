// The process-wide store of the startup checks: a full system check copies
// every startup entry here first (the snapshot pass) and judges the copies
// afterwards (the check pass). Only the check worker touches the lists and
// the scanner; the two folder names are written once, when the module loads.
#ifndef VEXA_CHECKS_STARTUP_STARTUP_SNAPSHOT_H
#define VEXA_CHECKS_STARTUP_STARTUP_SNAPSHOT_H

#include <string>
#include <string_view>
#include <vector>

#include "vexa.h"

namespace vexa::checks {

struct RunEntry {
  std::string valueName;  // as enumerated, letter case unchanged
  std::string data;       // the value's text, upper-cased
};

class StartupSnapshot {
 public:
  StartupSnapshot();
  virtual ~StartupSnapshot();
  StartupSnapshot(const StartupSnapshot&) = delete;
  StartupSnapshot& operator=(const StartupSnapshot&) = delete;

  // Empties the six lists before a snapshot pass refills them.
  void Clear();

  // The text's folder part is the Windows or the system folder itself.
  bool InWindowsOrSystemFolder(std::string_view text) const;

  std::vector<RunEntry> hklmRun;
  std::vector<RunEntry> hkcuRun;
  std::vector<RunEntry> hklmRunServices;
  std::vector<std::string> shellValues;    // system.ini "shell=" lines
  std::vector<std::string> iniRunTokens;   // win.ini run and load tokens without ".EXE"
  std::vector<std::string> iniLoadTokens;  // every win.ini load token
  // Upper-cased, without a trailing backslash.
  std::string windowsDir;
  std::string systemDir;
  // The engine's own scanner, set by the check pass; holds no reference.
  IFileScan* fileScanner = nullptr;
};

// The one store, created when the module loads.
StartupSnapshot& TheStartupSnapshot();

}  // namespace vexa::checks

#endif
