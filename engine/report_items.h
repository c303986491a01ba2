// Making report items: every finding of the engine becomes one of these.
// Each Make* returns a new, complete item holding one reference that the
// caller owns, or null when memory ran out.
#ifndef VEXA_ENGINE_REPORT_ITEMS_H
#define VEXA_ENGINE_REPORT_ITEMS_H

#include "platform/file_identity.h"
#include "vexa.h"

namespace vexa::engine {

// `examined`: the file whose bytes the scan found infected, when one did.
IReportItem* MakeFileItem(const char* filename, const char* trojanName,
                          const platform::FileIdentity& examined = platform::FileIdentity());

struct RegistryFinding {
  const char* trojanName = "";
  const char* description = "";
  const char* key = "";
  const char* value = "";
  const char* valueName = "";
  long root = 0;
  long subType = 0;
};
IReportItem* MakeRegistryItem(const RegistryFinding& finding);

struct IniFinding {
  const char* iniFileName = "";
  const char* secName = "";
  const char* valueName = "";
  const char* oldValue = "";
  const char* newValue = "";
  const char* description = "";
};
IReportItem* MakeIniItem(const IniFinding& finding);

}  // namespace vexa::engine

#endif
