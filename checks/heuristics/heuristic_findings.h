// How the drive heuristics report: a file item whose "TrojanName" says why
// the file is suspect, or, for a file the engine's own scan knows, the
// scan's item instead.
#ifndef VEXA_CHECKS_HEURISTICS_HEURISTIC_FINDINGS_H
#define VEXA_CHECKS_HEURISTICS_HEURISTIC_FINDINGS_H

#include "vexa.h"

namespace vexa::checks::heuristics {

void ReportSuspectFile(const char* path, const char* reason);

// Scans the file through the engine's own interface: a known trojan is
// reported as the scan found it, anything else (a clean file, one that
// cannot be read or is not there) with the reason.
void ScanAndReportSuspectFile(IFileScan* fileScan, const char* path, const char* reason);

}  // namespace vexa::checks::heuristics

#endif
