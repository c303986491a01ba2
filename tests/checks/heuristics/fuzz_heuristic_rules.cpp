// File names and Debugger values are outside text: every rule over any
// bytes stays in bounds, and a Debugger program is a piece of the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/heuristics/debugger_rules.h"
#include "checks/heuristics/name_rules.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const text::CodePage& cp : {text::CodePage::Gbk(), text::CodePage::SingleByte()}) {
    checks::heuristics::HasSystemExecutableExtension(text, cp);
    checks::heuristics::HasDeceptiveDoubleExtension(text, cp);
    const std::string program = checks::heuristics::SuspectDebuggerProgram(text, cp);
    if (program.size() > text.size()) std::abort();
    if (!program.empty() && text::Lower(text, cp).find(program) == std::string::npos) std::abort();
    checks::heuristics::NeedsProgramLookup(program);
  }
  return 0;
}
