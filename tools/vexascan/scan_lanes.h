// The lanes that scan the batches of a scan: the engine object of this
// process (-j 1), or one worker process each (-j N). Threads on one engine
// object do not scale under Wine, separate processes do (bench/host).
//
// A worker is this program started as `vexascan worker [--lib FILE]...
// [--profile P]`: it loads the engine and the same libraries, reads batches
// of paths on its standard input and writes their results on its standard
// output (tools/vexascan/worker_protocol.h) until the input ends. A worker
// that dies (a crash ends it with exit code 2) takes only its batch with it:
// those files are errors, and the lane starts a new worker for the next.
#ifndef VEXA_TOOLS_VEXASCAN_SCAN_LANES_H
#define VEXA_TOOLS_VEXASCAN_SCAN_LANES_H

#include <windows.h>

#include <memory>
#include <string>

#include "tools/vexascan/scan_pipeline.h"
#include "vexa.h"

namespace vexa::vexascan {

class ScanLane {
 public:
  virtual ~ScanLane() = default;
  // Fills the outcome, or the error, of every entry that needs a scan.
  // False when the lane was aborted and left the batch unscanned.
  virtual bool Scan(ScanBatch& batch) = 0;
  // From another thread: ends a worker that does not come back in time.
  virtual void Abort() {}
  // No more batches: a worker's input ends, so it can leave while the
  // others do (the lane's destructor then waits for it).
  virtual void EndInput() {}
};

// ScanFile of one path, with the detection name read from the item.
ScanOutcome ScanWithEngine(IFileScan* engine, const std::string& engine_path);

std::unique_ptr<ScanLane> MakeEngineLane(IFileScan* engine);
// `arguments`: what follows the program's name on a worker's command line.
std::unique_ptr<ScanLane> MakeWorkerLane(std::wstring arguments);

// A command-line argument quoted so that CommandLineToArgvW gives it back.
std::wstring QuotedArgument(const std::wstring& argument);

}  // namespace vexa::vexascan

#endif
