// vexascan worker: one scanning process of a parallel scan (scan_lanes.h).
// It prints nothing of its own but errors: results go back over the pipe.
#include <string>
#include <vector>

#include "tools/vexascan/commands.h"
#include "tools/vexascan/crash_handler.h"
#include "tools/vexascan/engine_session.h"
#include "tools/vexascan/folder_listing.h"
#include "tools/vexascan/scan_lanes.h"
#include "tools/vexascan/worker_channel.h"
#include "tools/vexascan/worker_protocol.h"

namespace vexa::vexascan {

int RunWorker(const Options& options, Terminal& terminal) {
  // Ctrl+C reaches every process of the console; the scan that started this
  // one decides when to stop and then ends its input.
  SetConsoleCtrlHandler(nullptr, TRUE);
  SayCrashEndsWorker();
  Options quiet = options;
  quiet.quiet = true;  // the scan has said its warnings already
  std::unique_ptr<EngineSession> engine = PrepareEngine(quiet, terminal);
  if (!engine) return kExitError;
  const HANDLE requests = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE answers = GetStdHandle(STD_OUTPUT_HANDLE);
  std::string body;
  std::vector<std::string> paths;
  std::vector<WorkerResult> results;
  while (ReadMessage(requests, body)) {
    if (KindOfRequest(body) == RequestKind::List) {
      std::u16string folder;
      std::uint32_t budget = 0;
      if (!DecodeListRequest(body, folder, budget)) return kExitError;
      if (!WriteAll(answers, EncodeListing(ListTree(FromUtf16(folder), budget)))) return kExitError;
      continue;
    }
    if (!DecodeRequest(body, paths)) return kExitError;
    results.clear();
    for (const std::string& path : paths) {
      const ScanOutcome outcome = ScanWithEngine(engine->FileScan(), path, options.follow_links);
      results.push_back({static_cast<std::uint32_t>(outcome.hr), static_cast<std::uint32_t>(outcome.infected),
                         outcome.name});
    }
    if (!WriteAll(answers, EncodeAnswer(results))) return kExitError;
  }
  return kExitClean;  // the input ended: the scan is done with this worker
}

}  // namespace vexa::vexascan
