/*
 * Adapts three content detectors to the signature that takes the engine, which they ignore. Result
 * and name pass through unchanged, as does a ReadFault thrown by FindGameStealerDll.
 */
#include "scan/detectors.h"

#include "scan/content/content_detectors.h"

namespace vexa::scan {

bool DetectScriptTrojan(const engine::CScanKernel&, const ScanTarget& target, std::string* name) {
  return content::FindScriptTrojan(target, name);
}

bool DetectTrackingCookie(const engine::CScanKernel&, const ScanTarget& target, std::string* name) {
  return content::FindTrackingCookie(target, name);
}

bool InspectDll(const engine::CScanKernel&, const ScanTarget& target, std::string* name) {
  return content::FindGameStealerDll(target, name);
}

}  // namespace vexa::scan
