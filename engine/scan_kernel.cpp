// CScanKernel: identity, reference counting, construction and the
// IScanKernel methods. The scan and check methods live with their work.
#include "engine/scan_kernel.h"

#include <new>

#include "engine/event_sink.h"
#include "engine/library_info.h"
#include "engine/module.h"
#include "engine/nt_family.h"

namespace vexa::engine {

HRESULT CScanKernel::Create(REFIID riid, void** out) {
  CScanKernel* kernel = new (std::nothrow) CScanKernel;
  if (!kernel) return E_OUTOFMEMORY;
  // Holding a reference across the query lets a failed query destroy it.
  kernel->AddRef();
  // The count is 1 here. A successful query makes it 2 and the Release below leaves the host's 1;
  // a failed one leaves 1, and the Release takes it to 0.
  const HRESULT hr = kernel->QueryInterface(riid, out);
  kernel->Release();
  return hr;
}

CScanKernel::CScanKernel() {
  RecordNtFamilyFlag();
  library::StartDefaultLibraryLoad(ModuleInstance());
  // Paired with the UnlockModule in the destructor, so DllCanUnloadNow answers S_FALSE while a
  // kernel exists.
  LockModule();
}

CScanKernel::~CScanKernel() {
  // Runs before the unlock, so the module still counts this kernel while the check shuts down.
  ShutdownCheck();
  UnlockModule();
}

HRESULT STDMETHODCALLTYPE CScanKernel::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // Each interface is a separate base with its own pointer, hence the separate casts. IUnknown
  // always goes through IScanKernel, because COM compares that pointer to tell whether two
  // interfaces belong to one object.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanKernel)) {
    *out = static_cast<IScanKernel*>(this);
  } else if (IsEqualIID(riid, IID_IFileScan)) {
    *out = static_cast<IFileScan*>(this);
  } else if (IsEqualIID(riid, IID_ISystemCheck)) {
    *out = static_cast<ISystemCheck*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CScanKernel::AddRef() { return InterlockedIncrement(&refCount_); }

ULONG STDMETHODCALLTYPE CScanKernel::Release() {
  const LONG count = InterlockedDecrement(&refCount_);
  // When OrphanToWorker answers true, the object is not deleted here even though the count is 0.
  if (count == 0 && !OrphanToWorker()) delete this;
  // Returns the local copy, since the object may be gone by now.
  return count;
}

HRESULT STDMETHODCALLTYPE CScanKernel::SetEventSink(IScanEvents* sink) {
  // The slot is shared, so a sink set on one kernel replaces the sink of all of them; null stops
  // the events.
  StoreEventSink(sink);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CScanKernel::GetLibraryInfo(IReportItem** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  try {
    *info = MakeLibraryInfo(library::CurrentLibraryInfo());
  } catch (const std::bad_alloc&) {
    // The copy of the texts ran out of memory; *info stays null.
  }
  return *info ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CScanKernel::LoadLibraryFile(const char* path) {
  return library::LoadLibraryFile(path);
}

HRESULT STDMETHODCALLTYPE CScanKernel::UnloadLibraries() { return library::UnloadLibraries(); }

HRESULT STDMETHODCALLTYPE CScanKernel::SetSignatureProfile(long mode) {
  // Any other mode leaves the active profile as it was and still answers S_OK.
  if (mode == static_cast<long>(library::ProfileId::Full)) activeProfile_ = library::ProfileId::Full;
  if (mode == static_cast<long>(library::ProfileId::Flagged)) activeProfile_ = library::ProfileId::Flagged;
  return S_OK;
}

}  // namespace vexa::engine
