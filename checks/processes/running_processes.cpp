/*
 * Gathers the main executables of the running processes and publishes them in one process-wide
 * list. The walk fills the collector's own set without holding the list's lock, and the lock is
 * taken only to swap in the result or copy it out.
 */
#include "checks/processes/running_processes.h"

#include <new>

#include "checks/processes/module_collectors.h"
#include "engine/scan_kernel.h"
#include "platform/process_enumerator.h"

namespace vexa::checks {

RunningProcessList& RunningProcessList::Shared() {
  static RunningProcessList list;
  return list;
}

std::vector<platform::ModuleRecord> RunningProcessList::Records() const {
  // The guard outlives the copy made for the return value, so a reader cannot get a half-replaced
  // list.
  platform::CriticalSectionGuard guard(lock_);
  return records_;
}

void RunningProcessList::Replace(const std::vector<platform::ModuleRecord>& records) {
  platform::CriticalSectionGuard guard(lock_);
  records_.clear();
  for (const platform::ModuleRecord& record : records) {
    try {
      records_.push_back(record);
    } catch (const std::bad_alloc&) {
      // The list keeps what it has; a later record may still fit.
    }
  }
}

bool BuildRunningProcessList(CProcessImageCollector& images) {
  platform::ProcessEnumeratorOwner enumerator = platform::CreateProcessEnumerator();
  if (!enumerator) return false;
  images.Set().Clear();
  enumerator->SetCallback(&images);
  enumerator->WalkProcesses();
  // Returning before Replace keeps the previous list for readers when the walk collected nothing.
  if (images.Set().Empty()) return false;
  RunningProcessList::Shared().Replace(images.Set().Records());
  return true;
}

void BuildRunningProcessListStep(CheckContext& context) {
  BuildRunningProcessList(context.engine->ModuleCollections().processImages);
}

}  // namespace vexa::checks
