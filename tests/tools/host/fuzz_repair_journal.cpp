// Any bytes as a repair journal: parsing never fails, and what it reads
// is written back and read again to the same entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/host/repair_journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::host;
  const std::optional<ParsedJournal> journal =
      ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!journal) return 0;
  const std::vector<JournalEntry>& entries = journal->entries;
  const std::optional<ParsedJournal> again = ParseJournal(FormatJournal(entries));
  if (!again || again->version != 2 || again->entries.size() != entries.size()) __builtin_trap();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (again->entries[i].what != entries[i].what || again->entries[i].records != entries[i].records ||
        again->entries[i].outcome != entries[i].outcome)
      __builtin_trap();
  }
  return 0;
}
