/*
 * Picks one check by the file's extension and runs it over a lower-cased copy of the file's bytes.
 * A file with no matching check, or with no bytes, is answered before a copy is made.
 */
#include "scan/content/content_detectors.h"
#include "scan/content/script_checks.h"
#include "scan/content/work_copy.h"
#include "scan/file_type_classifier.h"

namespace vexa::scan::content {
namespace {

ScriptCheck CheckFor(const std::string& extension) {
  if (IsJs(extension)) return ScriptCheck::kJs;
  if (IsEml(extension)) return ScriptCheck::kEml;
  if (IsHtm(extension)) return ScriptCheck::kHtm;
  if (IsAsp(extension)) return ScriptCheck::kAsp;
  return ScriptCheck::kNone;
}

}  // namespace

bool FindScriptTrojan(const ScanTarget& target, std::string* name) {
  const ScriptCheck check = CheckFor(target.extension);
  if (check == ScriptCheck::kNone) return false;
  if (target.size == 0) return false;
  const WorkCopy copy(target.bytes, target.size, LowerExtent::kToFirstZeroByte);
  std::string_view found;
  if (!RunScriptCheck(check, copy.Bytes(), &found)) return false;
  // Reached only on a finding, so *name is otherwise left untouched.
  name->assign(found);
  return true;
}

}  // namespace vexa::scan::content
