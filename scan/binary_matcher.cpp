// The binary signature matcher on Win32: waits for a library that is still
// loading and runs the portable matcher over the file's bytes under a shared
// hold on the tables.
#include <windows.h>

#include "engine/scan_kernel.h"
#include "library/signature_library.h"
#include "scan/detectors.h"
#include "scan/signature_matcher.h"

namespace vexa::scan {
namespace {

constexpr DWORD kLoadWaitStepMs = 100;
constexpr int kLoadWaitSteps = 20;

}  // namespace

// A load that ends ends the wait at once. Loaded is read again after Loading
// is seen clear, so a load that has just succeeded counts.
bool WaitForLibrary() {
  for (int step = 0; step < kLoadWaitSteps; ++step) {
    if (library::IsLibraryLoaded()) return true;
    if (!library::IsLibraryLoading()) return library::IsLibraryLoaded();
    Sleep(kLoadWaitStepMs);
  }
  return library::IsLibraryLoaded();
}

bool MatchSignatures(const engine::CScanKernel& engine, const ScanTarget& target, std::string* name) {
  if (!target.libraryReady || target.size == 0) return false;
  const library::ProfileReader reader(engine.ActiveProfile());
  const char* found = MatchSignatures(reader.Profile(), target.bytes, target.size);
  if (!found) return false;
  // Copied while the reader still holds the tables: the name lives in a
  // library buffer that an unload may release.
  name->assign(found);
  return true;
}

}  // namespace vexa::scan
