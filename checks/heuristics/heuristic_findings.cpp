/*
 * Builds and sends the findings of the heuristics; whichever path is taken, one call sends exactly
 * one item.
 */
#include "checks/heuristics/heuristic_findings.h"

#include "engine/event_sink.h"
#include "engine/report_items.h"

namespace vexa::checks::heuristics {

void ReportSuspectFile(const char* path, const char* reason) {
  engine::SendItemFoundAndRelease(engine::MakeFileItem(path, reason));
}

void ScanAndReportSuspectFile(IFileScan* fileScan, const char* path, const char* reason) {
  long infected = 0;
  IReportItem* item = nullptr;
  fileScan->ScanFile(path, &infected, &item);
  if (infected == 1 && item) {
    engine::SendItemFoundAndRelease(item);
    return;
  }
  // An item that came without the infected mark is not sent, so its reference is given up here.
  if (item) item->Release();
  ReportSuspectFile(path, reason);
}

}  // namespace vexa::checks::heuristics
