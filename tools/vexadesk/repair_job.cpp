/*
 * Repairs the chosen findings one after another on a work thread, and posts the end message
 * whether or not a repairer could be made.
 */
#include "tools/vexadesk/repair_job.h"

#include "tools/host/repairer.h"
#include "tools/vexadesk/desk_messages.h"
#include "tools/vexadesk/desk_output.h"

namespace vexa::vexadesk {

std::unique_ptr<WorkThread> StartRepairs(HWND window, host::RepairOptions options, host::EngineSession& engine,
                                         std::vector<RepairTask> tasks, Inbox<RepairOutcome>& outcomes) {
  // The thread keeps this raw pointer and a reference to the inbox, so the session and the inbox
  // must outlive it.
  IFileScan* scan = engine.FileScan();
  return WorkThread::Start([window, options = std::move(options), scan, tasks = std::move(tasks), &outcomes] {
    DeskOutput output;
    auto end = std::make_unique<JobEnd>();
    std::unique_ptr<host::Repairer> repairer = host::Repairer::Create(options, output);
    if (repairer) {
      for (const RepairTask& task : tasks) {
        // An item decides the route; engine_path and shown are read only without one.
        if (task.item) repairer->RepairFinding(task.item.get(), scan);
        else repairer->RepairFoundFile(scan, task.engine_path, task.shown);
        outcomes.Add({task.index, output.LastRepair()});
      }
    }
    end->messages = output.TakeMessages();
    PostOwned(window, kRepairsEnded, 0, std::move(end));
  });
}

}  // namespace vexa::vexadesk
