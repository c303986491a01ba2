// First byte: version kind; then a company name up to the first newline,
// a path up to the next, and the file's mapped bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/content/dll_rules.h"
#include "scan/content/work_copy.h"

using namespace vexa::scan::content;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexa::text::CodePage gbk = vexa::text::CodePage::Gbk();
  if (size == 0) return 0;
  DllFacts facts;
  facts.version = static_cast<VersionKind>(data[0] % 3);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  auto take = [&rest]() {
    const std::size_t newline = rest.find('\n');
    const std::string_view part = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    return part;
  };
  facts.company = NormalizeCompanyName(take(), gbk);
  const std::string_view path = take();
  const WorkCopy copy(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size(), LowerExtent::kAllBytes);
  std::string_view name;
  if (JudgeDll(path, facts, copy.Bytes(), gbk, &name) && name.size() != 48) __builtin_trap();
  return 0;
}
