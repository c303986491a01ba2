// Why a Run value whose program is running looks suspicious: it names no
// folder, lies directly in the Windows or system folder, mentions WINDOWS,
// or lies in the root of drive C, D or E. The known-program table may still
// clear it, by the name this judgement gives.
#ifndef VEXA_CHECKS_STARTUP_RUN_ENTRY_JUDGEMENT_H
#define VEXA_CHECKS_STARTUP_RUN_ENTRY_JUDGEMENT_H

#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::checks {

struct RunEntrySuspicion {
  bool suspicious = false;
  // The name to look up in the known-program table: the entry's file name
  // with its arguments (FOO.EXE /S stays whole), or for a RUNDLL32 line the
  // library it starts.
  std::string_view lookupName;
};

// data: the entry's upper-cased text; the folders upper-cased, without a
// trailing backslash.
RunEntrySuspicion JudgeRunEntryText(std::string_view data, std::string_view windowsDir, std::string_view systemDir,
                                    const text::CodePage& cp);

}  // namespace vexa::checks

#endif
