/*
 * Turns the stored Run key entries into report items. The three key checks pass their key's
 * description to CheckRunKey, which sends the location, scans the targets where the key asks for
 * it, then matches the entries with the running programs and judges each match. Scan and judgement
 * both report through ReportRunEntry and know nothing of each other, so one entry can be reported
 * by both. The store must be filled beforehand and its scanner set, or no target is scanned.
 */
#include "checks/startup/run_key_checks.h"

#include "checks/processes/command_line.h"
#include "checks/processes/known_programs.h"
#include "checks/startup/run_entry_judgement.h"
#include "checks/startup/running_program_match.h"
#include "checks/startup/startup_texts.h"
#include "engine/event_sink.h"
#include "engine/report_items.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks {

namespace {

// Startup values are repaired by deleting them from their key.
constexpr long kStartupValueSubType = 8;

void ReportRunEntry(const RunEntry& entry, const char* keyPath, LONG root, const char* description) {
  engine::RegistryFinding finding;
  finding.description = description;
  finding.key = keyPath;
  finding.value = entry.data.c_str();
  finding.valueName = entry.valueName.c_str();
  finding.root = root;
  finding.subType = kStartupValueSubType;
  engine::SendItemFoundAndRelease(engine::MakeRegistryItem(finding));
}

void CheckRunKey(const StartupSnapshot& store, const RunKeySource& source, const RunningProgramNames& programs) {
  // Sent before the test for entries, so a key without any is announced too.
  engine::SendCheckLocation(source.location);
  const std::vector<RunEntry>& entries = store.*source.entries;
  if (entries.empty()) return;
  if (source.scanTargets) {
    // The index is tested before it is lowered, so two entries are scanned as 1, then 0, and an
    // unsigned index never enters the body wrapped.
    for (std::size_t i = entries.size(); i-- > 0;) ScanRunTarget(store, entries[i], source.root);
  }
  std::vector<std::string_view> texts;
  texts.reserve(entries.size());
  // The texts are views into the store's strings and keep the entries' order, so index e below
  // picks the entry the text came from.
  for (const RunEntry& entry : entries) texts.push_back(entry.data);
  MatchRunningPrograms(programs, texts, platform::ActiveCodePage(), [&](std::size_t, std::size_t e) {
    JudgeRunEntry(store, entries[e], source.path, source.root);
  });
}

}  // namespace

void CheckHklmRun(const StartupSnapshot& store, const RunningProgramNames& programs) {
  CheckRunKey(store, kHklmRun, programs);
}

void CheckHklmRunServices(const StartupSnapshot& store, const RunningProgramNames& programs) {
  CheckRunKey(store, kHklmRunServices, programs);
}

void CheckHkcuRun(const StartupSnapshot& store, const RunningProgramNames& programs) {
  CheckRunKey(store, kHkcuRun, programs);
}

void ScanRunTarget(const StartupSnapshot& store, const RunEntry& entry, LONG root) {
  if (store.fileScanner == nullptr) return;
  char path[MAX_PATH];
  // A command line that does not resolve to a path is left unscanned, but its entry is still
  // matched and judged by CheckRunKey.
  if (!ResolveCommandLine(entry.data.c_str(), path)) return;
  long infected = 0;
  IReportItem* item = nullptr;
  const HRESULT scanned = store.fileScanner->ScanFile(path, &infected, &item);
  // A failed scan or one that found nothing may still have handed back an item; it is released
  // here because it never reaches SendItemFoundAndRelease.
  if (FAILED(scanned) || infected == 0) {
    if (item) item->Release();
    return;
  }
  engine::SendItemFoundAndRelease(item);
  // Both scanned keys are Run keys, HKCU's too.
  ReportRunEntry(entry, kHklmRun.path, root, kInfectedRunTarget);
}

void JudgeRunEntry(const StartupSnapshot& store, const RunEntry& entry, const char* keyPath, LONG root) {
  const RunEntrySuspicion judgement =
      JudgeRunEntryText(entry.data, store.windowsDir, store.systemDir, platform::ActiveCodePage());
  if (!judgement.suspicious) return;
  if (IsKnownProgramName(judgement.lookupName, platform::ActiveCodePage())) return;
  ReportRunEntry(entry, keyPath, root, kSuspiciousRunEntry);
}

}  // namespace vexa::checks
