// The running programs' main executables, as the last system-configuration
// check that found any process saw them: one record per distinct file (its
// resolved path), ascending by path without regard to case. One list for
// the whole module, shared by every engine object; the startup checks read
// the path and file name of its records.
#ifndef VEXA_CHECKS_PROCESSES_RUNNING_PROCESSES_H
#define VEXA_CHECKS_PROCESSES_RUNNING_PROCESSES_H

#include <vector>

#include "checks/check_program.h"
#include "platform/critical_section.h"
#include "platform/module_record.h"

namespace vexa::checks {

class RunningProcessList {
 public:
  static RunningProcessList& Shared();

  // A copy of the records in list order. Workers of several engine objects
  // may rebuild the list meanwhile, so readers never hold on to it.
  std::vector<platform::ModuleRecord> Records() const;
  // Replaces the content; a record that finds no memory is left out, the
  // ones before it stay.
  void Replace(const std::vector<platform::ModuleRecord>& records);

 private:
  RunningProcessList() = default;
  mutable platform::CriticalSection lock_;
  std::vector<platform::ModuleRecord> records_;
};

class CProcessImageCollector;

// Walks the processes into the collector's emptied set and, when it holds at
// least one, replaces the list with it. False (the list unchanged) when no
// process was collected or no enumerator exists.
bool BuildRunningProcessList(CProcessImageCollector& processImages);
// Step 1 of the system-configuration check, with the engine object's collector.
void BuildRunningProcessListStep(CheckContext& context);

}  // namespace vexa::checks

#endif
