/*
 * Compares each running program's base name with that of each stored entry and calls the test for
 * equal pairs.
 */
#include "checks/startup/running_program_match.h"

#include "checks/startup/path_text.h"

namespace vexa::checks {

void MatchRunningPrograms(const std::vector<std::string_view>& programFileNames,
                          const std::vector<std::string_view>& entryTexts, const text::CodePage& cp,
                          const RunningProgramTest& test) {
  for (std::size_t p = programFileNames.size(); p-- > 0;) {
    const std::string_view programBase = ProgramBaseName(programFileNames[p], cp);
    for (std::size_t e = entryTexts.size(); e-- > 0;) {
      // Arguments drop out together with the extension: C:\APP\FOO.EXE /S becomes FOO.EXE /S, then
      // FOO, which meets a running FOO.EXE.
      const std::string_view entryBase = ProgramBaseName(FileNamePart(entryTexts[e], cp), cp);
      if (entryBase != programBase) continue;
      try {
        test(p, e);
      } catch (...) {
        // An entry that cannot be judged is not reported; the rest still are.
      }
    }
  }
}

}  // namespace vexa::checks
