/*
 * Judges a DLL by its path, its version facts and a working copy of its bytes, and writes the name
 * only when JudgeDll finds a match.
 */
#include <windows.h>

#include "platform/ansi_code_page.h"
#include "platform/unique_handle.h"
#include "scan/content/content_detectors.h"
#include "scan/content/dll_rules.h"
#include "scan/content/version_facts.h"
#include "scan/content/work_copy.h"

namespace vexa::scan::content {

bool FindGameStealerDll(const ScanTarget& target, std::string* name) {
  WIN32_FIND_DATAA found;
  const platform::UniqueFind lookup(FindFirstFileA(target.path, &found));
  // A path that cannot be found counts as "not found", whereas version facts that cannot be read
  // raise ReadFault below.
  if (!lookup) return false;

  const text::CodePage& cp = platform::ActiveCodePage();
  DllFacts facts;
  if (!ReadVersionFacts(target.path, cp, &facts)) throw ReadFault();
  const WorkCopy copy(target.bytes, target.size, LowerExtent::kAllBytes);
  std::string_view stealer;
  if (!JudgeDll(target.upperPath, facts, copy.Bytes(), cp, &stealer)) return false;
  name->assign(stealer);
  return true;
}

}  // namespace vexa::scan::content
