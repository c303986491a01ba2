#include "scan/content/content_detectors.h"
#include "scan/content/script_checks.h"
#include "scan/content/work_copy.h"
#include "scan/file_type_classifier.h"
#include "scan/mapped_file.h"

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
  const MappedFile file(target.path);
  if (file.Empty()) return false;
  const WorkCopy copy(file.Data(), file.Size(), LowerExtent::kToFirstZeroByte);
  std::string_view found;
  if (!RunScriptCheck(check, copy.Bytes(), &found)) return false;
  name->assign(found);
  return true;
}

}  // namespace vexa::scan::content
