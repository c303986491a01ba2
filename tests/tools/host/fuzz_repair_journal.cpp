// Any bytes as a repair journal: parsing never fails, and what it reads
// is written back and read again to the same entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/host/repair_journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::host;
  const std::vector<JournalEntry> entries = ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<JournalEntry> again = ParseJournal(FormatJournal(entries));
  if (again.size() != entries.size()) __builtin_trap();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (again[i].what != entries[i].what || again[i].records != entries[i].records ||
        again[i].outcome != entries[i].outcome)
      __builtin_trap();
  }
  return 0;
}
