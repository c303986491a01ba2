// Placeholder until the content detectors land: nothing is found.
#include "scan/detectors.h"

namespace vexa::scan {

bool DetectScriptTrojan(const engine::CScanKernel&, const std::string&, const std::string&, std::string*) {
  return false;
}
bool DetectTrackingCookie(const engine::CScanKernel&, const std::string&, std::string*) { return false; }
bool InspectDll(const engine::CScanKernel&, const std::string&, std::string*) { return false; }

}  // namespace vexa::scan
