// The binary signature matcher on Win32: waits for a library that is still
// loading, maps the file, and runs the portable matcher over the mapped
// bytes under a shared hold on the tables.
#include <windows.h>

#include "engine/scan_kernel.h"
#include "library/signature_library.h"
#include "scan/detectors.h"
#include "scan/mapped_file.h"
#include "scan/signature_matcher.h"

namespace vexa::scan {
namespace {

constexpr DWORD kLoadWaitStepMs = 100;
constexpr int kLoadWaitSteps = 20;

// A scan that arrives while the default library is loading waits up to
// 2 seconds for it; a load that ends ends the wait at once. Loaded is read
// again after Loading is seen clear, so a load that has just succeeded counts.
bool WaitForLibrary() {
  for (int step = 0; step < kLoadWaitSteps; ++step) {
    if (library::IsLibraryLoaded()) return true;
    if (!library::IsLibraryLoading()) return library::IsLibraryLoaded();
    Sleep(kLoadWaitStepMs);
  }
  return library::IsLibraryLoaded();
}

}  // namespace

bool MatchSignatures(const engine::CScanKernel& engine, const ScanTarget& target, std::string* name) {
  if (!WaitForLibrary()) return false;
  const MappedFile file(target.path);
  if (file.Empty()) return false;
  const library::ProfileReader reader(engine.ActiveProfile());
  const char* found = MatchSignatures(reader.Profile(), file.Data(), file.Size());
  if (!found) return false;
  // Copied while the reader still holds the tables: the name lives in a
  // library buffer that an unload may release.
  name->assign(found);
  return true;
}

}  // namespace vexa::scan
