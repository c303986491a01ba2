// How every startup check meets its stored entries with the programs that
// run: by base name alone (ProgramBaseName of the file names), the folder of
// the running program playing no part. Entries are upper-cased, program file
// names keep the case the system reports, so only a program reported in
// upper case can match.
#ifndef VEXA_CHECKS_STARTUP_RUNNING_PROGRAM_MATCH_H
#define VEXA_CHECKS_STARTUP_RUNNING_PROGRAM_MATCH_H

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/mbcs_text.h"

namespace vexa::checks {

// Calls test(program, entry) with the indices of every pair whose base names
// are equal: programs from the last to the first, and for each program the
// entries from the last to the first. An entry is tested once for every
// program of its name. A test that throws ends the judgement of that pair
// only.
using RunningProgramTest = std::function<void(std::size_t program, std::size_t entry)>;
void MatchRunningPrograms(const std::vector<std::string_view>& programFileNames,
                          const std::vector<std::string_view>& entryTexts, const text::CodePage& cp,
                          const RunningProgramTest& test);

}  // namespace vexa::checks

#endif
