// A whole scan as both hosts run it: the walk over the named files and
// folders (with folder listings that workers read ahead of it, with -j N),
// the files handed in batches to the scanning lanes (scan_lanes.h) and
// every result handed back in the order of the walk, whatever the number
// of lanes, so a parallel scan reports what a scan in one lane reports.
#ifndef VEXA_TOOLS_HOST_SCAN_RUN_H
#define VEXA_TOOLS_HOST_SCAN_RUN_H

#include <functional>
#include <string>

#include "tools/host/host_options.h"
#include "tools/host/scan_pipeline.h"
#include "vexa.h"

namespace vexa::host {

struct ScanRunResult {
  bool started = false;  // false: not even one lane's thread could start,
  unsigned long start_error = 0;  // and GetLastError said this
  bool stopped = false;  // the scan was stopped before its end
  double seconds = 0;    // from the first lane's start to the last result
};

// Why the engine did not examine a file it was given, for the user (UTF-8).
std::string ScanFailureText(HRESULT hr);

// Runs the scan to its end. `result` runs for every entry in walk order
// (a symbolic link met in the walk and not followed has `link` set; a file
// whose substitute path opened another file after the scan has its error),
// one at a time, on any thread (under the pipeline's lock: it must not
// call back into the scan). `ended` runs once, on this thread, as soon as
// the outcome is known: before the workers are ended, which takes a while
// the user need not wait for. `engine`: this process's, for a scan in one
// lane.
void RunScanOf(const ScanOptions& options, IFileScan* engine, const std::function<void(const ScanEntry&)>& result,
               const std::function<void(const ScanRunResult&)>& ended);

}  // namespace vexa::host

#endif
