// The chosen findings repaired on a thread of their own through the shared
// repairer, so each repair is in the same journal as vexascan's and follows
// its rules: a file found by a scan after a second look, a check's item as
// a check's finding (one that no signature confirms is never deleted). Each
// outcome goes into the window's inbox, the end as kRepairsEnded.
#ifndef VEXA_TOOLS_VEXADESK_REPAIR_JOB_H
#define VEXA_TOOLS_VEXADESK_REPAIR_JOB_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tools/host/engine_session.h"
#include "tools/host/host_options.h"
#include "tools/vexadesk/desk_messages.h"
#include "tools/vexadesk/inbox.h"
#include "tools/vexadesk/work_thread.h"

namespace vexa::vexadesk {

struct RepairTask {
  std::size_t index;  // the finding's
  platform::ComPtr<IReportItem> item;  // or
  std::string engine_path;
  std::string shown;  // UTF-8: the path as the list shows it
};

std::unique_ptr<WorkThread> StartRepairs(HWND window, host::RepairOptions options, host::EngineSession& engine,
                                         std::vector<RepairTask> tasks, Inbox<RepairOutcome>& outcomes);

}  // namespace vexa::vexadesk

#endif
