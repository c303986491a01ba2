/*
 * Judges a Run entry by its text alone and picks the name for the known-program lookup. That name
 * is a view into data, so the result must not outlive it.
 */
#include "checks/startup/run_entry_judgement.h"

#include "checks/startup/path_text.h"

namespace vexa::checks {

namespace {

// FolderPart keeps the final backslash, so C:\FOO.EXE matches here and C:\APP\FOO.EXE does not.
bool InDriveRootCDE(std::string_view folder) { return folder == "C:\\" || folder == "D:\\" || folder == "E:\\"; }

}  // namespace

RunEntrySuspicion JudgeRunEntryText(std::string_view data, std::string_view windowsDir, std::string_view systemDir,
                                    const text::CodePage& cp) {
  const std::string_view fileName = FileNamePart(data, cp);
  RunEntrySuspicion judgement{false, fileName};
  // The first test that holds decides; a RUNDLL32 line is suspicious as such.
  if (ProgramBaseName(fileName, cp) == "RUNDLL32") {
    // RUNDLL32.EXE FOO.DLL,START gives FOO.DLL: first the text after the space, then what stands
    // before the comma.
    judgement.lookupName = TextBefore(TextAfter(fileName, " ", cp), ",", cp);
    judgement.suspicious = true;
  } else {
    judgement.suspicious = HasNoFolder(data, cp) || InWindowsOrSystemFolder(data, windowsDir, systemDir, cp) ||
                           text::ContainsText(data, "WINDOWS", cp) || InDriveRootCDE(FolderPart(data, cp));
  }
  return judgement;
}

}  // namespace vexa::checks
