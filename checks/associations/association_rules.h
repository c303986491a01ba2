// Whether an open command read from an association key is what the system
// installs, or something a hijacker put there. Pure text rules; the check
// steps read the keys and expand the platform forms.
#ifndef VEXA_CHECKS_ASSOCIATIONS_ASSOCIATION_RULES_H
#define VEXA_CHECKS_ASSOCIATIONS_ASSOCIATION_RULES_H

#include <optional>
#include <string>
#include <string_view>

#include "checks/associations/association_table.h"
#include "platform/mbcs_text.h"

namespace vexa::checks {

struct AssociationFacts {
  const text::CodePage& codePage;
  std::string_view windowsDir;  // upper-cased, without a trailing backslash
  std::string_view systemDir;   // likewise
  // The platform forms as the environment expanded them (letter case as
  // expanded); none when the expansion failed.
  std::optional<std::string> chmDefault;
  std::optional<std::string> htaQuoted;
  std::optional<std::string> htaPlain;
};

// True when nothing is to be done about this command: no finding for a
// reported row, no repair for REG and HLP.
bool CommandAccepted(Association type, std::string_view command, const AssociationFacts& facts);

}  // namespace vexa::checks

#endif
