// The engine as this host uses it: vexa.dll loaded from the program's own
// folder with LoadLibrary, an engine object made through DllGetClassObject
// (no registration), and its three interfaces.
#ifndef VEXA_TOOLS_HOST_ENGINE_SESSION_H
#define VEXA_TOOLS_HOST_ENGINE_SESSION_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "tools/host/file_identity.h"
#include "tools/host/host_options.h"
#include "tools/host/host_output.h"
#include "vexa.h"

namespace vexa::host {

struct LibraryInfo {
  long version = 0;
  std::string description;   // UTF-8
  std::string release_date;  // UTF-8
  long total = 0;
};

class EngineSession {
 public:
  // nullptr with `error` (UTF-8) set when the engine cannot be loaded.
  static std::unique_ptr<EngineSession> Open(std::string& error);
  ~EngineSession();

  IScanKernel* Kernel() const { return kernel_.get(); }
  IFileScan* FileScan() const { return file_scan_.get(); }
  ISystemCheck* SystemCheck() const { return system_check_.get(); }

  // Returns once the background load of trojan.lib, started by the engine
  // object, has ended. False when the engine's folder holds no trojan.lib.
  bool WaitForDefaultLibrary();

  // Loads one more library (UTF-8 path). Empty when it added signatures,
  // else why not, told apart: the file could not be read, is not a
  // signature library, was loaded already (the same file by any name), or
  // held nothing the engine could load.
  std::string AddLibrary(const std::string& file);

  void SelectProfile(ProfileChoice profile);

  bool ReadLibraryInfo(LibraryInfo& info, std::string& error);

  // Some library loaded added signatures; false only when the options
  // allowed running without (EngineOptions::allow_no_signatures).
  bool SignaturesLoaded() const { return signatures_; }

 private:
  friend std::unique_ptr<EngineSession> PrepareEngine(const EngineOptions& options, HostOutput& output);
  EngineSession() = default;

  std::string folder_;  // ANSI, ends with a backslash
  std::vector<FileIdentity> loaded_;  // the libraries loaded, trojan.lib included
  // trojan.lib as checked: why it does not load whole (empty when it does),
  // whether it adds signatures, what it adds to Total and whether it holds
  // flagged entries.
  struct {
    std::string problem;
    bool adds = false;
    std::int32_t total = 0;
    bool flagged = false;
  } default_;
  bool signatures_ = false;
  bool flagged_ = false;  // some library loaded holds entries of the flagged profile
  // Declared first so that it is destroyed after the interfaces.
  platform::UniqueModule dll_;
  platform::ComPtr<IScanKernel> kernel_;
  platform::ComPtr<IFileScan> file_scan_;
  platform::ComPtr<ISystemCheck> system_check_;
};

// Reads, prepares and reports (to `output`) what every command needs: the
// engine, the finished default load, the extra libraries (each checked to
// load whole: else nothing is judged) and the profile. Null, the error
// reported, when one does not load whole, or when no library adds
// signatures and the options do not allow that.
std::unique_ptr<EngineSession> PrepareEngine(const EngineOptions& options, HostOutput& output);

}  // namespace vexa::host

#endif
