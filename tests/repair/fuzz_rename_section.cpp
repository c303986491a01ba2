// Any bytes as an existing [Rename] section: the rewrite keeps its lines
// and always ends with the new line and the section's double NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "repair/rename_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexa::text::CodePage gbk = vexa::text::CodePage::Gbk();
  const std::string_view section(reinterpret_cast<const char*>(data), size);
  const std::string out = vexa::repair::AppendRenameLine(section, "NUL", "C:\\A~1.EXE", gbk);
  const std::string_view tail("NUL=C:\\A~1.EXE\0\0", 16);
  if (out.size() < tail.size() || std::string_view(out).substr(out.size() - tail.size()) != tail) __builtin_trap();
  return 0;
}
