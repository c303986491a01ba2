#include "scan/detectors.h"

#include "scan/content/content_detectors.h"

namespace vexa::scan {

bool DetectScriptTrojan(const engine::CScanKernel&, const std::string& upperPath, const std::string& extension,
                        std::string* name) {
  return content::FindScriptTrojan(upperPath, extension, name);
}

bool DetectTrackingCookie(const engine::CScanKernel&, const std::string& upperPath, std::string* name) {
  return content::FindTrackingCookie(upperPath, name);
}

bool InspectDll(const engine::CScanKernel&, const std::string& upperPath, std::string* name) {
  return content::FindGameStealerDll(upperPath, name);
}

}  // namespace vexa::scan
