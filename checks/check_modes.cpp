// The mode table: which steps each check mode runs, in order.
#include "checks/associations/association_checks.h"
#include "checks/check_program.h"
#include "checks/folder_steps.h"
#include "checks/heuristics/heuristics.h"
#include "checks/processes/module_checks.h"
#include "checks/processes/running_processes.h"
#include "checks/startup/startup_steps.h"

namespace vexa::checks {

namespace {

template <std::size_t N>
constexpr CheckProgram Program(long mode, StepPacing pacing, const CheckStep (&steps)[N]) {
  return {mode, pacing, steps, N};
}

// Collecting the unknown modules of the running processes, then scanning
// each; the scan tests for a stop before each file.
constexpr CheckStep kProcessScanSteps[] = {CollectUnknownModulesStep, ScanCollectedModulesStep};
constexpr CheckProgram kProcessScan = Program(VEXA_CHECK_PROCESSES, StepPacing::Straight, kProcessScanSteps);

// The running-process list, the file association checks, then the
// startup snapshot and its judgement. A stop test and a pause come before
// every step but the first.
constexpr CheckStep kSystemConfigurationSteps[] = {
    BuildRunningProcessListStep,
    CheckChmAssociation, CheckScrAssociation, CheckProgramAssociations, CheckTextAssociation,
    CheckHtaAssociation, CheckRegAssociation, CheckHelpAssociation,
    TakeStartupSnapshotStep, CheckStartupLocationsStep,
};
constexpr CheckProgram kSystemConfiguration =
    Program(VEXA_CHECK_CONFIGURATION, StepPacing::StopTestAndPause, kSystemConfigurationSteps);

constexpr CheckStep kCookieFolderSteps[] = {WalkCookieFolder};
constexpr CheckProgram kCookieFolder = Program(VEXA_CHECK_COOKIES, StepPacing::Straight, kCookieFolderSteps);

// The four drive and file-system heuristics, then the two walks; no stop
// test between steps: a stop is noticed by the walks.
constexpr CheckStep kFileSystemSteps[] = {
    heuristics::CheckRootSameNameFiles, heuristics::CheckDeceptiveExtensions, heuristics::CheckAutorunInf,
    heuristics::CheckDebuggerHijack,    WalkSystemFolder,                     WalkWindowsFolder};
constexpr CheckProgram kFileSystemHeuristics =
    Program(VEXA_CHECK_FILE_SYSTEM, StepPacing::Straight, kFileSystemSteps);

constexpr const CheckProgram* kPrograms[] = {&kProcessScan, &kSystemConfiguration, &kCookieFolder,
                                             &kFileSystemHeuristics};

}  // namespace

const CheckProgram* FindCheckProgram(long mode) {
  for (const CheckProgram* program : kPrograms) {
    if (program->mode == mode) return program;
  }
  return nullptr;
}

}  // namespace vexa::checks
