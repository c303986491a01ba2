// A host that releases its last engine reference from inside an event: the
// check stops as StopCheck would, the worker frees the engine once the check
// has ended, and the DLL can be unloaded only after that. Every allocation of
// the DLL copy lives on pages of its own that are decommitted when freed, so
// any later touch of the freed engine faults and ends the test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>

#include "platform/unique_handle.h"
#include "tests/checks/check_support.h"
#include "tests/support/iat_patch.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"
#include "vexa.h"

namespace vexa::test {
namespace {

// --- a page heap for the DLL copy's malloc, calloc, realloc and free ---
constexpr std::size_t kHeader = 16;  // the block's size, before the caller's bytes

std::mutex g_heapMutex;
std::set<void*> g_pageBlocks;  // caller addresses of live page blocks

void* PageMalloc(std::size_t size) {
  void* base = VirtualAlloc(nullptr, size + kHeader, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!base) return nullptr;
  *static_cast<std::size_t*>(base) = size;
  void* block = static_cast<char*>(base) + kHeader;
  std::lock_guard<std::mutex> lock(g_heapMutex);
  g_pageBlocks.insert(block);
  return block;
}

bool IsPageBlock(void* block) {
  std::lock_guard<std::mutex> lock(g_heapMutex);
  return g_pageBlocks.count(block) != 0;
}

void CDECL PageFree(void* block) {
  if (!block) return;
  if (!IsPageBlock(block)) {
    free(block);  // allocated before the patch
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_heapMutex);
    g_pageBlocks.erase(block);
  }
  char* base = static_cast<char*>(block) - kHeader;
  // Decommitted, never released: the addresses are not handed out again.
  VirtualFree(base, *reinterpret_cast<std::size_t*>(base) + kHeader, MEM_DECOMMIT);
}

void* CDECL PageCalloc(std::size_t count, std::size_t size) { return PageMalloc(count * size); }  // zeroed pages

void* CDECL PageRealloc(void* block, std::size_t size) {
  if (block && !IsPageBlock(block)) return realloc(block, size);
  void* grown = PageMalloc(size);
  if (grown && block) {
    const std::size_t old = *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
    memcpy(grown, block, old < size ? old : size);
    PageFree(block);
  }
  return grown;
}

void* CDECL PageMallocCdecl(std::size_t size) { return PageMalloc(size); }

// --- the host ---
enum class LetGoIn { ScanFile, ItemFound, CheckLocation, CheckComplete };

// Holds the engine's only reference and drops it inside the chosen event.
class LettingGoSink final : public IScanEvents {
 public:
  LettingGoSink(IScanKernel* engine, LetGoIn when) : engine_(engine), when_(when) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanEvents)) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnItemFound(IReportItem*) override {
    ++found;
    if (when_ == LetGoIn::ItemFound) LetGo();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnScanFile(const char*) override {
    ++scanned;
    if (when_ == LetGoIn::ScanFile) LetGo();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char*) override {
    ++located;
    if (when_ == LetGoIn::CheckLocation) LetGo();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnCheckComplete() override {
    ++completes;
    if (when_ == LetGoIn::CheckComplete) LetGo();
    return S_OK;
  }
  std::atomic<int> scanned{0};
  std::atomic<int> located{0};
  std::atomic<int> found{0};
  std::atomic<int> completes{0};
  std::atomic<int> scannedAtLetGo{-1};

 private:
  void LetGo() {
    if (!engine_) return;
    scannedAtLetGo = scanned.load() + located.load();
    std::exchange(engine_, nullptr)->Release();
  }
  IScanKernel* engine_;
  LetGoIn when_;
};

// Handles that loading, using and unloading a fresh DLL copy leaves in the
// process with no check at all (the platform's, not the engine's).
std::size_t HandlesLeftByAPlainLoad(const std::string& copy) {
  const std::size_t before = ProcessHandleCount();
  HMODULE dll = LoadLibraryA(copy.c_str());
  const auto getClassObject = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  if (getClassObject && getClassObject(CLSID_CScanKernel, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK) {
    IScanKernel* engine = nullptr;
    if (factory->CreateInstance(nullptr, IID_IScanKernel, reinterpret_cast<void**>(&engine)) == S_OK) engine->Release();
    factory->Release();
  }
  FreeLibrary(dll);
  for (int polls = 0; GetModuleHandleA(copy.c_str()) && polls < 6000; ++polls) Sleep(10);
  return ProcessHandleCount() - before;
}

class OrphanedEngineTest : public testing::TestWithParam<LetGoIn> {};

TEST_P(OrphanedEngineTest, WorkerOutlivesTheLastReferenceAndThenLetsTheDllGo) {
  TempFolder tree(CookiesFolder(), "vexa-orphan");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "Cookies\\user@doubleclick[1].txt", "d.txt", "e.txt"}) {
    tree.File(name);
  }
  TempFolder dllFolder;
  const std::string copy = dllFolder.Path() + "\\vexa-orphan.dll";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\vexa.dll").c_str(), copy.c_str(), FALSE));
  const std::string plainCopy = dllFolder.Path() + "\\vexa-plain.dll";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\vexa.dll").c_str(), plainCopy.c_str(), FALSE));
  const std::size_t platformHandles = HandlesLeftByAPlainLoad(plainCopy);
  // The first use of a registry root opens a handle the platform keeps for
  // the process (mode 2 reads HKEY_CLASSES_ROOT): made before counting.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
  }

  const std::size_t threadsBefore = ProcessThreadCount();
  const std::size_t handlesBefore = ProcessHandleCount();
  HMODULE dll = LoadLibraryA(copy.c_str());
  ASSERT_TRUE(dll);
  // Never taken out again: blocks made through them may be freed at any time,
  // and the DLL's import table goes with the DLL.
  new IatPatch(dll, "msvcrt.dll", "malloc", reinterpret_cast<const void*>(&PageMallocCdecl));
  new IatPatch(dll, "msvcrt.dll", "calloc", reinterpret_cast<const void*>(&PageCalloc));
  new IatPatch(dll, "msvcrt.dll", "realloc", reinterpret_cast<const void*>(&PageRealloc));
  ASSERT_TRUE((new IatPatch(dll, "msvcrt.dll", "free", reinterpret_cast<const void*>(&PageFree)))->Active());

  const auto getClassObject = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  const auto canUnloadNow = reinterpret_cast<PFN_VEXA_DLLCANUNLOADNOW>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
  ASSERT_TRUE(getClassObject && canUnloadNow);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_CScanKernel, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IScanKernel* engine = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IScanKernel, reinterpret_cast<void**>(&engine)), S_OK);
  factory->Release();
  ISystemCheck* check = nullptr;
  ASSERT_EQ(engine->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(&check)), S_OK);

  LettingGoSink sink(engine, GetParam());  // takes over the engine's reference
  engine->SetEventSink(&sink);
  // The association checks of mode 2 announce their locations; the cookie
  // walk announces files and finds the tracking cookie.
  ASSERT_EQ(check->StartCheck(GetParam() == LetGoIn::CheckLocation ? VEXA_CHECK_CONFIGURATION : VEXA_CHECK_COOKIES),
            S_OK);
  check->Release();  // the sink's reference is now the last one

  // Until the worker has ended the engine (and so the DLL) is in use.
  int polls = 0;
  while (canUnloadNow() != S_OK && polls < 6000) {
    Sleep(10);
    ++polls;
  }
  ASSERT_EQ(canUnloadNow(), S_OK) << "the engine was never freed";
  EXPECT_EQ(sink.completes, 1);
  EXPECT_GE(sink.scannedAtLetGo, 0) << "the event never came";
  if (GetParam() == LetGoIn::ScanFile) {
    EXPECT_EQ(sink.scanned, 1) << "the check went on after the host let go";
  }
  if (GetParam() == LetGoIn::ItemFound || GetParam() == LetGoIn::CheckComplete) {
    EXPECT_GE(sink.found, 1);  // other tests may walk the cookies folder meanwhile
  }

  // The worker keeps its own reference on the DLL until it has left it.
  FreeLibrary(dll);
  polls = 0;
  while (GetModuleHandleA(copy.c_str()) && polls < 6000) {
    Sleep(10);
    ++polls;
  }
  EXPECT_EQ(GetModuleHandleA(copy.c_str()), nullptr) << "a thread still holds the DLL";
  // The worker unloads the DLL on its way out of its thread.
  for (polls = 0; ProcessThreadCount() != threadsBefore && polls < 500; ++polls) Sleep(10);
  EXPECT_EQ(ProcessThreadCount(), threadsBefore);
  for (polls = 0; ProcessHandleCount() != handlesBefore + platformHandles && polls < 500; ++polls) Sleep(10);
  EXPECT_EQ(ProcessHandleCount(), handlesBefore + platformHandles);
}

INSTANTIATE_TEST_SUITE_P(Events, OrphanedEngineTest,
                         testing::Values(LetGoIn::ScanFile, LetGoIn::ItemFound, LetGoIn::CheckLocation,
                                         LetGoIn::CheckComplete),
                         [](const testing::TestParamInfo<LetGoIn>& info) {
                           switch (info.param) {
                             case LetGoIn::ScanFile:
                               return std::string("OnScanFile");
                             case LetGoIn::ItemFound:
                               return std::string("OnItemFound");
                             case LetGoIn::CheckLocation:
                               return std::string("OnCheckLocation");
                             case LetGoIn::CheckComplete:
                               return std::string("OnCheckComplete");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace vexa::test
