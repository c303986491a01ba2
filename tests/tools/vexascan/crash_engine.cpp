// A stand-in engine that crashes on purpose, copied beside a copy of
// vexascan.exe as its vexa.dll: it shows how the shipped program ends when
// the engine it loads crashes under it. ScanFile picks the crash from the
// file's name; every other file is clean.
#include <initguid.h>

#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "vexa.h"

namespace {

// Volatile twice: the compiler must reload the pointer and so cannot assume it is null, and it
// must really emit the store through it.
volatile int* volatile g_nowhere = nullptr;

// The fault strikes on a thread of its own, where a handler in the frames around ScanFile cannot
// catch it.
DWORD WINAPI FaultOnThread(void*) {
  *g_nowhere = 1;
  return 0;
}

// Every call takes more than 4096 bytes, so a 1 MiB stack is gone in under 256 calls. The volatile
// frame and the addition after the call keep the recursion from being turned into a loop.
int Recurse(volatile int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

// The match is case-sensitive and covers the whole path, so a folder's name can set off a crash as
// well.
void CrashFor(const char* path) {
  if (std::strstr(path, "ACCESS-VIOLATION")) *g_nowhere = 1;
  if (std::strstr(path, "CXX-THROW")) throw std::runtime_error("thrown across the interface");
  if (std::strstr(path, "STACK-OVERFLOW")) Recurse(0);
  if (std::strstr(path, "HANG")) Sleep(INFINITE);  // a scan that never comes back
  if (std::strstr(path, "THREAD-FAULT")) {
    HANDLE thread = CreateThread(nullptr, 0, FaultOnThread, nullptr, 0, nullptr);
    // Waiting keeps the scan from returning before the fault has struck.
    WaitForSingleObject(thread, INFINITE);
  }
}

// One static object serves three interfaces. Its setup calls answer S_OK, so a host gets as far as
// ScanFile, where the crash happens.
class CrashEngine final : public IScanKernel, public IFileScan, public ISystemCheck {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // With three bases that each derive from IUnknown, the cast has to name one. Always taking
    // IScanKernel also gives the single IUnknown pointer that COM identity demands.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanKernel)) *out = static_cast<IScanKernel*>(this);
    else if (IsEqualIID(riid, IID_IFileScan)) *out = static_cast<IFileScan*>(this);
    else if (IsEqualIID(riid, IID_ISystemCheck)) *out = static_cast<ISystemCheck*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }  // one static object
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE SetEventSink(IScanEvents*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLibraryInfo(IReportItem** info) override { return *info = nullptr, E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LoadLibraryFile(const char*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnloadLibraries() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSignatureProfile(long) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE ScanFile(const char* path, long* infected, IReportItem** item) override {
    *infected = 0;
    // The outputs are set before the crash is chosen, so a file without a marker comes back clean;
    // item may be null.
    if (item) *item = nullptr;
    CrashFor(path);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StartCheck(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE StopCheck() override { return E_FAIL; }
} g_engine;

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) return *out = this, S_OK;
    return *out = nullptr, E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** out) override {
    // Every instance is the same g_engine, so state would be shared between them.
    return g_engine.QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
} g_factory;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!IsEqualCLSID(clsid, CLSID_CScanKernel)) return *out = nullptr, CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, out);
}

// S_FALSE tells a host that asks to keep the DLL loaded; the constant reference counts could not
// show whether it is in use.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
