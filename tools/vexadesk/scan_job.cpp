#include "tools/vexadesk/scan_job.h"

#include <string>

#include "tools/host/interrupt.h"
#include "tools/host/scan_run.h"
#include "tools/host/text_encoding.h"
#include "tools/vexadesk/desk_messages.h"
#include "tools/vexadesk/finding.h"

namespace vexa::vexadesk {

namespace {

// Every result, in walk order: each path counts once, as examined or as an
// error, and an error is a row of its own so it can never pass for clean.
void Take(Inbox<Finding>& findings, IFileScan* engine, ProgressRecord& progress, const host::ScanEntry& entry) {
  progress.SetCurrent(entry.shown);
  if (entry.link) {  // a link met in a folder, not followed: counted apart, as vexascan does
    progress.CountSkippedLink();
    return;
  }
  if (!entry.NeedsScan() || entry.outcome.hr != S_OK) {
    progress.CountError();
    const std::string why = entry.NeedsScan() ? host::ScanFailureText(entry.outcome.hr) : entry.error;
    findings.Add(FindingOfError(entry.shown, why));
    return;
  }
  progress.CountExamined();
  if (entry.outcome.infected == 0) return;
  progress.CountFound();
  // A worker found it: this process's engine gives the item for the details.
  long infected = 0;
  platform::ComPtr<IReportItem> item;
  const bool again = engine->ScanFile(entry.engine_path.c_str(), &infected, item.put()) == S_OK && infected;
  findings.Add(FindingOfFile(entry.shown, entry.engine_path, entry.outcome.name, again ? item.get() : nullptr));
}

}  // namespace

std::unique_ptr<WorkThread> StartScan(HWND window, host::ScanOptions options, host::EngineSession& engine,
                                      ProgressRecord& progress, Inbox<Finding>& findings) {
  host::ClearInterrupt();
  progress.Reset();
  IFileScan* scan = engine.FileScan();
  return WorkThread::Start([window, options = std::move(options), scan, &progress, &findings] {
    host::RunScanOf(
        options, scan, [&](const host::ScanEntry& e) { Take(findings, scan, progress, e); },
        [&](const host::ScanRunResult& run) {
          auto end = std::make_unique<JobEnd>();
          end->stopped = run.stopped;
          if (!run.started)
            end->messages.push_back(
                host::Utf8ToWide("cannot start a scanning thread: " + host::ErrorText(run.start_error)));
          PostOwned(window, kScanEnded, 0, std::move(end));
        });
  });
}

}  // namespace vexa::vexadesk
