// The three registry keys whose values start programs with the system, the
// store list each is copied into, and how each is checked.
#ifndef VEXA_CHECKS_STARTUP_RUN_KEYS_H
#define VEXA_CHECKS_STARTUP_RUN_KEYS_H

#include <windows.h>

#include <vector>

#include "checks/startup/startup_snapshot.h"

namespace vexa::checks {

struct RunKeySource {
  LONG root;  // the handle value report items carry
  const char* path;
  std::vector<RunEntry> StartupSnapshot::*entries;
  const char* location;  // sent when the key is checked
  bool scanTargets;      // the files its values start are scanned
};

extern const RunKeySource kHklmRun;
extern const RunKeySource kHklmRunServices;
extern const RunKeySource kHkcuRun;

}  // namespace vexa::checks

#endif
