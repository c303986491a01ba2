// A scan on a thread of its own, through the shared scan pipeline (so it
// runs as `vexascan scan` does, with the same workers): findings and paths
// it could not examine go into the window's inbox as they come, counts and
// the path at hand into the progress record, and its end as kScanEnded.
#ifndef VEXA_TOOLS_VEXADESK_SCAN_JOB_H
#define VEXA_TOOLS_VEXADESK_SCAN_JOB_H

#include <windows.h>

#include <memory>

#include "tools/host/engine_session.h"
#include "tools/host/host_options.h"
#include "tools/vexadesk/finding.h"
#include "tools/vexadesk/inbox.h"
#include "tools/vexadesk/progress_record.h"
#include "tools/vexadesk/work_thread.h"

namespace vexa::vexadesk {

// Stop with host::RequestInterrupt(); the scan then ends within a second.
std::unique_ptr<WorkThread> StartScan(HWND window, host::ScanOptions options, host::EngineSession& engine,
                                      ProgressRecord& progress, Inbox<Finding>& findings);

}  // namespace vexa::vexadesk

#endif
