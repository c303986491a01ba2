/*
 * Runs the process scan as two steps joined by the engine object's unknown-module set: one walks
 * the processes with that collector as callback, the other puts the collected paths through the
 * file scan. The second step takes whatever the set holds, so it has to follow the first to cover
 * the current processes.
 */
#include "checks/processes/module_checks.h"

#include "checks/processes/module_collectors.h"
#include "engine/event_sink.h"
#include "engine/scan_kernel.h"
#include "platform/process_enumerator.h"

namespace vexa::checks {

void CollectUnknownModules(CheckContext& context) {
  platform::ProcessEnumeratorOwner enumerator = platform::CreateProcessEnumerator();
  if (!enumerator) return;
  enumerator->SetCallback(&context.engine->ModuleCollections().unknownModules);
  enumerator->WalkProcesses();
}

bool ScanCollectedModules(CheckContext& context) {
  const ModuleRecordSet& modules = context.engine->ModuleCollections().unknownModules.Set();
  // Records() hands out copies, so the loop does not depend on the set staying unchanged while
  // files are scanned.
  for (const platform::ModuleRecord& module : modules.Records()) {
    engine::SendScanFile(module.path);
    if (context.StopRequested()) return false;
    long infected = 0;
    IReportItem* item = nullptr;
    context.fileScan->ScanFile(module.path, &infected, &item);
    // A null item means nothing to report; any other item is given up exactly once, by the send or
    // by Release.
    if (!item) continue;
    if (infected) {
      engine::SendItemFoundAndRelease(item);
    } else {
      item->Release();
    }
  }
  return true;
}

void CollectUnknownModulesStep(CheckContext& context) { CollectUnknownModules(context); }
void ScanCollectedModulesStep(CheckContext& context) { ScanCollectedModules(context); }

}  // namespace vexa::checks
