// Association commands are outside text: every row's rule over any bytes
// stays in bounds, and no verdict depends on the letter case of the command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/associations/association_rules.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const text::CodePage cp = text::CodePage::Gbk();
  const auto type = static_cast<checks::Association>(data[0] % (static_cast<int>(checks::Association::Hlp) + 1));
  const std::string_view command(reinterpret_cast<const char*>(data + 1), size - 1);
  const checks::AssociationFacts facts{cp,
                                       "C:\\WINDOWS",
                                       "C:\\WINDOWS\\SYSTEM32",
                                       std::string("\"C:\\WINDOWS\\hh.exe\" %1"),
                                       std::string("C:\\WINDOWS\\system32\\mshta.exe \"%1\" %*"),
                                       std::string("C:\\WINDOWS\\system32\\mshta.exe %1 %*")};
  const bool accepted = checks::CommandAccepted(type, command, facts);
  if (checks::CommandAccepted(type, text::Upper(command, cp), facts) != accepted) std::abort();
  if (checks::CommandAccepted(type, text::Lower(command, cp), facts) != accepted) std::abort();
  return 0;
}
