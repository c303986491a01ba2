// The Win32 side of the content detectors, without the engine object they
// do not need: scan/content/detectors.cpp forwards the detector contract of
// scan/detectors.h to these. Each answers found (true, detection name in
// *name) or not found (*name untouched).
#ifndef VEXA_SCAN_CONTENT_CONTENT_DETECTORS_H
#define VEXA_SCAN_CONTENT_CONTENT_DETECTORS_H

#include <string>

#include "scan/detectors.h"

namespace vexa::scan::content {

bool FindScriptTrojan(const ScanTarget& target, std::string* name);
bool FindTrackingCookie(const ScanTarget& target, std::string* name);
bool FindGameStealerDll(const ScanTarget& target, std::string* name);

}  // namespace vexa::scan::content

#endif
