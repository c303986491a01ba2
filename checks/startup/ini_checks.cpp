#include "checks/startup/ini_checks.h"

#include <string>

#include "checks/startup/ini_text.h"
#include "checks/startup/path_text.h"
#include "checks/startup/running_program_match.h"
#include "checks/startup/startup_texts.h"
#include "engine/event_sink.h"
#include "engine/report_items.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks {

namespace {

struct IniEntrySource {
  const char* location;
  const char* fileName;  // null: win.ini in the Windows folder
  const char* section;
  const char* entry;
  const char* newValue;
  const char* description;
};

constexpr IniEntrySource kWinIniRun = {kWinIniRunLocation, nullptr, "windows", "run", "", kWinIniChanged};
constexpr IniEntrySource kWinIniLoad = {kWinIniLoadLocation, nullptr, "windows", "load", "", kWinIniChanged};
// A bare name: the profile functions look for it in the Windows folder.
constexpr IniEntrySource kSystemIniShell = {kSystemIniShellLocation, "system.ini", "boot", "shell", "Explorer.exe",
                                            kSystemIniChanged};

std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

// Every finding gets its own item, each with the whole stored list.
void CheckIniEntries(const StartupSnapshot& store, const IniEntrySource& source,
                     const std::vector<std::string>& values, const std::vector<std::string_view>& programs) {
  const text::CodePage& cp = platform::ActiveCodePage();
  const std::vector<std::string_view> texts = Views(values);
  MatchRunningPrograms(programs, texts, cp, [&](std::size_t, std::size_t entry) {
    const std::string_view value = texts[entry];
    if (!HasNoFolder(value, cp) && !store.InWindowsOrSystemFolder(value)) return;
    const std::string fileName = source.fileName ? source.fileName : store.windowsDir + "\\win.ini";
    const std::string oldValue = JoinedWithSpaces(values);
    engine::IniFinding finding;
    finding.iniFileName = fileName.c_str();
    finding.secName = source.section;
    finding.valueName = source.entry;
    finding.oldValue = oldValue.c_str();
    finding.newValue = source.newValue;
    finding.description = source.description;
    engine::SendItemFoundAndRelease(engine::MakeIniItem(finding));
  });
}

}  // namespace

void CheckWinIniRun(const StartupSnapshot& store, const RunningProgramNames& programs) {
  engine::SendCheckLocation(kWinIniRun.location);
  if (store.iniRunTokens.empty()) return;
  CheckIniEntries(store, kWinIniRun, store.iniRunTokens, programs);
}

void CheckWinIniLoad(const StartupSnapshot& store, const RunningProgramNames& programs) {
  engine::SendCheckLocation(kWinIniLoad.location);
  CheckIniEntries(store, kWinIniLoad, store.iniLoadTokens, programs);
}

void CheckSystemIniShell(const StartupSnapshot& store, const RunningProgramNames& programs) {
  engine::SendCheckLocation(kSystemIniShell.location);
  if (store.shellValues.empty()) return;
  // Every running program but the shell itself is compared. Ending at the
  // first EXPLORER.EXE met would let the order of the list decide: the usual
  // hijack, a second shell program running beside the explorer, goes unseen
  // whenever its path sorts before the explorer's.
  const text::CodePage& cp = platform::ActiveCodePage();
  RunningProgramNames visited;
  for (const std::string_view program : programs) {
    if (text::Upper(program, cp) != "EXPLORER.EXE") visited.push_back(program);
  }
  CheckIniEntries(store, kSystemIniShell, store.shellValues, visited);
}

}  // namespace vexa::checks
