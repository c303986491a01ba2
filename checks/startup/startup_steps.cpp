#include "checks/startup/startup_steps.h"

#include <string_view>
#include <vector>

#include "checks/processes/running_processes.h"
#include "checks/startup/startup_sequences.h"

namespace vexa::checks {

void TakeStartupSnapshotStep(CheckContext&) { TakeStartupSnapshot(TheStartupSnapshot()); }

void CheckStartupLocationsStep(CheckContext& context) {
  // The programs that step 1 of this check found, by file name in list order.
  const std::vector<platform::ModuleRecord> records = RunningProcessList::Shared().Records();
  std::vector<std::string_view> programs;
  programs.reserve(records.size());
  for (const platform::ModuleRecord& record : records) programs.emplace_back(record.fileName);
  CheckStartupLocations(TheStartupSnapshot(), context.fileScan, programs);
}

}  // namespace vexa::checks
