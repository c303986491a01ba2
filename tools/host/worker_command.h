// The worker side of a parallel scan: a host started with the worker
// command line (scan_walk.h's WorkerArguments) serves one scan's lane.
#ifndef VEXA_TOOLS_HOST_WORKER_COMMAND_H
#define VEXA_TOOLS_HOST_WORKER_COMMAND_H

#include "tools/host/host_options.h"
#include "tools/host/host_output.h"

namespace vexa::host {

// The worker's exit codes: its input ended, or it failed (as a crash does).
constexpr int kWorkerDone = 0;
constexpr int kWorkerFailed = 2;

// Serves requests on standard input, answers on standard output, until the
// input ends. Only errors go to `output`. Unless `follow_links`, a path to
// scan that is a symbolic link is not scanned (scan_lanes.h).
int RunWorker(const EngineOptions& options, bool follow_links, HostOutput& output);

}  // namespace vexa::host

#endif
