// The worker: one scanning process of a parallel scan (scan_lanes.h). It
// says nothing of its own but errors: results go back over the pipe.
#include "tools/host/worker_command.h"

#include <string>
#include <vector>

#include "tools/host/crash_handler.h"
#include "tools/host/engine_session.h"
#include "tools/host/folder_listing.h"
#include "tools/host/scan_lanes.h"
#include "tools/host/worker_channel.h"
#include "tools/host/worker_protocol.h"

namespace vexa::host {

int RunWorker(const EngineOptions& options, bool follow_links, HostOutput& output) {
  // Ctrl+C reaches every process of the console; the scan that started this
  // one decides when to stop and then ends its input.
  SetConsoleCtrlHandler(nullptr, TRUE);
  SayCrashEndsWorker();
  EngineOptions quiet = options;
  quiet.quiet = true;  // the scan has said its warnings already
  std::unique_ptr<EngineSession> engine = PrepareEngine(quiet, output);
  if (!engine) return kWorkerFailed;
  const HANDLE requests = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE answers = GetStdHandle(STD_OUTPUT_HANDLE);
  std::string body;
  std::vector<std::string> paths;
  std::vector<WorkerResult> results;
  LinkCheck links;
  while (ReadMessage(requests, body)) {
    if (KindOfRequest(body) == RequestKind::List) {
      std::u16string folder;
      std::uint32_t budget = 0;
      if (!DecodeListRequest(body, folder, budget)) return kWorkerFailed;
      if (!WriteAll(answers, EncodeListing(ListTree(FromUtf16(folder), budget)))) return kWorkerFailed;
      continue;
    }
    if (!DecodeRequest(body, paths)) return kWorkerFailed;
    results.clear();
    for (const std::string& path : paths) {
      const ScanOutcome outcome = ScanWithEngine(engine->FileScan(), path, follow_links ? nullptr : &links);
      results.push_back({static_cast<std::uint32_t>(outcome.hr), static_cast<std::uint32_t>(outcome.infected),
                         outcome.name});
    }
    if (!WriteAll(answers, EncodeAnswer(results))) return kWorkerFailed;
  }
  return kWorkerDone;  // the input ended: the scan is done with this worker
}

}  // namespace vexa::host
