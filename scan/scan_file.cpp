// IFileScan::ScanFile: decides which detectors look at one file, in which
// order, and turns the first finding into a file item.
#include <new>
#include <string>

#include "engine/report_items.h"
#include "engine/scan_kernel.h"
#include "platform/ansi_code_page.h"
#include "scan/detectors.h"
#include "scan/file_bytes.h"
#include "scan/file_type_classifier.h"
#include "scan/scan_path.h"

namespace vexa::engine {
namespace {

// The first detector that answers found ends the sequence.
bool RunDetectors(const CScanKernel& engine, const scan::ScanTarget& target, std::string* name) {
  const text::CodePage& cp = platform::ActiveCodePage();
  if (scan::IsScriptType(target.extension) && scan::DetectScriptTrojan(engine, target, name)) return true;
  if (scan::MatchSignatures(engine, target, name)) return true;
  if (scan::IsCookieCandidate(target.upperPath, target.extension, cp) &&
      scan::DetectTrackingCookie(engine, target, name))
    return true;
  if (scan::IsDll(target.extension) && scan::InspectDll(engine, target, name)) return true;
  return false;
}

// The cookie detector judges a cookie by its path and name before it needs
// any byte of it.
bool FindWithoutBytes(const CScanKernel& engine, const scan::ScanTarget& target, std::string* name) {
  return scan::IsCookieCandidate(target.upperPath, target.extension, platform::ActiveCodePage()) &&
         scan::DetectTrackingCookie(engine, target, name);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CScanKernel::ScanFile(const char* path, long* infected, IReportItem** item) {
  if (!path || !infected) return E_INVALIDARG;
  *infected = 0;
  if (item) *item = nullptr;
  try {
    scan::ScanTarget target{path, text::Upper(path, platform::ActiveCodePage()), {}};
    target.extension = scan::ExtensionOf(target.upperPath, platform::ActiveCodePage());
    if (scan::IsQuarantined(target.extension)) return S_OK;

    target.libraryReady = scan::WaitForLibrary();
    const scan::FileBytes bytes(path);
    target.bytes = bytes.Data();
    target.size = bytes.Size();
    std::string name;
    if (bytes.Result() != S_OK) {
      // A file whose bytes could not be read was not examined: that is never
      // a clean result, and the host hears why. Only a cookie's path and name
      // can still tell on it.
      if (!FindWithoutBytes(*this, target, &name)) return bytes.Result();
    } else if (!RunDetectors(*this, target, &name)) {
      return S_OK;
    }
    *infected = 1;
    if (!item) return S_OK;
    // The item carries the path as the caller wrote it, not the upper-cased copy.
    *item = MakeFileItem(path, name.c_str(), bytes.Result() == S_OK ? bytes.Identity() : platform::FileIdentity());
    return *item ? S_OK : E_OUTOFMEMORY;
  } catch (const scan::ReadFault&) {
    *infected = 0;
    return VEXA_E_READ_FAULT;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace vexa::engine
