/*
 * Runs the snapshot functions, then the checks, in a fixed order. The check pass reads only the
 * store's copies, so the snapshot has to come first.
 */
#include "checks/startup/startup_sequences.h"

#include "checks/startup/ini_checks.h"
#include "checks/startup/ini_snapshots.h"
#include "checks/startup/run_key_checks.h"
#include "checks/startup/run_key_snapshots.h"

namespace vexa::checks {

void TakeStartupSnapshot(StartupSnapshot& store) {
  // The snapshot functions append; without this, entries of an earlier pass would be judged again.
  store.Clear();
  SnapshotWinIniLoad(store);
  SnapshotWinIniRun(store);
  SnapshotSystemIni(store);
  SnapshotHklmRun(store);
  SnapshotHklmRunServices(store);
  SnapshotHkcuRun(store);
}

void CheckStartupLocations(StartupSnapshot& store, IFileScan* scanner, const std::vector<std::string_view>& programs) {
  // Needed before the Run key checks, whose scans read it from the store.
  store.fileScanner = scanner;
  CheckWinIniRun(store, programs);
  CheckWinIniLoad(store, programs);
  CheckSystemIniShell(store, programs);
  CheckHklmRun(store, programs);
  CheckHklmRunServices(store, programs);
  CheckHkcuRun(store, programs);
}

}  // namespace vexa::checks
