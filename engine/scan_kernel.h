// CScanKernel: the engine object. Its three interfaces share one identity
// and one reference count; IScanKernel is also its IUnknown.
//
// The methods are defined where their work lives:
//   engine/scan_kernel.cpp   IUnknown, IScanKernel, construction, destruction
//   scan/scan_file.cpp       IFileScan::ScanFile
//   scan/folder_walker.cpp   WalkFolder
//   checks/check_runner.cpp  StartCheck, StopCheck, RunCheck, the worker
#ifndef VEXA_ENGINE_SCAN_KERNEL_H
#define VEXA_ENGINE_SCAN_KERNEL_H

#include <windows.h>

#include <atomic>

#include "vexa.h"
#include "checks/processes/module_collectors.h"
#include "library/signature_library.h"
#include "platform/critical_section.h"

namespace vexa::engine {

class CScanKernel final : public IScanKernel, public IFileScan, public ISystemCheck {
 public:
  // Class-table creator: makes an instance and queries it for riid.
  static HRESULT Create(REFIID riid, void** out);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IScanKernel
  HRESULT STDMETHODCALLTYPE SetEventSink(IScanEvents* sink) override;
  HRESULT STDMETHODCALLTYPE GetLibraryInfo(IReportItem** info) override;
  HRESULT STDMETHODCALLTYPE LoadLibraryFile(const char* path) override;
  HRESULT STDMETHODCALLTYPE UnloadLibraries() override;
  HRESULT STDMETHODCALLTYPE SetSignatureProfile(long mode) override;

  // IFileScan
  HRESULT STDMETHODCALLTYPE ScanFile(const char* path, long* infected, IReportItem** item) override;

  // ISystemCheck
  HRESULT STDMETHODCALLTYPE StartCheck(long mode) override;
  HRESULT STDMETHODCALLTYPE StopCheck() override;

  // The profile the binary matcher searches for this object, read only
  // inside the library's shared hold (library::ProfileReader).
  const std::atomic<library::ProfileId>& ActiveProfile() const { return activeProfile_; }

  // Directory walker (runs on the check worker).
  enum class WalkResult { Completed, Stopped };
  WalkResult WalkFolder(const char* folder, bool recurse);

  // The module sets of the process checks; only the check worker uses them.
  checks::ModuleCollections& ModuleCollections() { return moduleCollections_; }

 private:
  checks::ModuleCollections moduleCollections_;

 private:
  CScanKernel();
  ~CScanKernel();

  volatile LONG refCount_ = 0;
  std::atomic<library::ProfileId> activeProfile_{library::ProfileId::Full};
  // Called first by the destructor: the engine object outlives its worker.
  void ShutdownCheck();

  // --- system-check runner state (owned by checks/check_runner.cpp) ---
  // The slots below change only under runnerLock_, which is never held
  // across an event or a wait for the worker. A handle leaves its slot
  // (std::exchange) before it is closed, so each is closed exactly once.

  static DWORD WINAPI CheckThreadProc(void* engine);
  DWORD RunCheck();
  bool HandOverWorker();
  bool OrphanToWorker();
  bool StopRequested() const;
  void CloseEndedCheckLocked();

  platform::CriticalSection runnerLock_;
  HANDLE workerThread_ = nullptr;  // the running worker; none once it has ended
  DWORD workerThreadId_ = 0;
  HANDLE endedWorker_ = nullptr;   // a worker that has given up its slot, not yet joined
  HANDLE stopEvent_ = nullptr;
  LONG mode_ = 0;
  DWORD checkSerial_ = 0;          // tells a waiting StopCheck whether a newer check began
  HMODULE workerModule_ = nullptr; // the worker's own reference on the DLL
  bool orphaned_ = false;          // the last reference went inside an event: the worker frees the object
  // --- end of runner state ---
};

}  // namespace vexa::engine

#endif
