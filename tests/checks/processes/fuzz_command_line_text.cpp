// Any command line (startup entries come from the registry and INI files):
// the text rules stay in bounds, every candidate is a prefix of the
// searchable text of at most 259 bytes, and the prefixes never grow the line
// by more than the Windows folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/processes/command_line_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa;
  static const text::CodePage gbk = text::CodePage::Gbk();
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view windows = "C:\\WINDOWS\\";
  const std::string stripped = checks::StripCommandPrefixes(line, windows, gbk);
  if (stripped.size() > line.size() + windows.size()) std::abort();
  const std::string target = checks::RundllTarget(stripped, gbk);
  if (target.size() > stripped.size()) std::abort();
  for (const std::string& candidate : checks::ExecutableCandidates(target, gbk)) {
    if (candidate.size() > checks::kMaxCommandPath - 1) std::abort();
  }
  return 0;
}
