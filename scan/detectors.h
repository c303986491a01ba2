// The detector contract: each detector is given the engine object and the
// upper-cased path and answers found (true, with the detection name in
// *name) or not found (false, *name untouched). ScanFile runs them in a
// fixed order; the first that answers found decides.
#ifndef VEXA_SCAN_DETECTORS_H
#define VEXA_SCAN_DETECTORS_H

#include <string>

namespace vexa::engine {
class CScanKernel;
}

namespace vexa::scan {

// Script, web-page and mail trojans (scan/content/). extension is the
// upper-cased extension ScanFile took.
bool DetectScriptTrojan(const engine::CScanKernel& engine, const std::string& upperPath,
                        const std::string& extension, std::string* name);
// Binary signatures of the loaded libraries.
bool MatchSignatures(const engine::CScanKernel& engine, const std::string& upperPath, std::string* name);
// Tracking cookies (scan/content/).
bool DetectTrackingCookie(const engine::CScanKernel& engine, const std::string& upperPath, std::string* name);
// Game-password stealers in DLLs (scan/content/).
bool InspectDll(const engine::CScanKernel& engine, const std::string& upperPath, std::string* name);

}  // namespace vexa::scan

#endif
