// First byte chooses the check; the rest is the file's mapped bytes.
#include <cstddef>
#include <cstdint>

#include "scan/content/script_checks.h"
#include "scan/content/work_copy.h"

using namespace vexa::scan::content;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto check = static_cast<ScriptCheck>(data[0] % 5);
  const WorkCopy copy(data + 1, size - 1, LowerExtent::kToFirstZeroByte);
  std::string_view name;
  if (RunScriptCheck(check, copy.Bytes(), &name) && name.empty()) __builtin_trap();
  return 0;
}
