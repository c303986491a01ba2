#include "library/signature_library.h"

#include <atomic>
#include <cstring>
#include <new>

#include "library/library_state.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/shared_lock.h"
#include "platform/unique_handle.h"

namespace vexa::library {
namespace {

constexpr char kDefaultLibraryName[] = "trojan.lib";

struct ProcessLibrary {
  platform::SharedLock lock;
  LibraryState state;  // under lock
  std::atomic<bool> loaded{false};
  std::atomic<bool> loading{false};
  // The default library's path outlives the loader thread that reads it;
  // only a start that found LibraryLoading clear writes it.
  char defaultPath[MAX_PATH] = {};
};

ProcessLibrary g_library;

// The loader runs at raised priority and leaves its thread at normal.
class RaisedPriority {
 public:
  RaisedPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); }
  ~RaisedPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL); }
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;
};

// Open, list, read whole, parse. The caller holds the lock exclusively, so
// the list, the buffer and the tables change with no scan reading them.
bool LoadLocked(const char* path) {
  platform::UniqueFile file(
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  // 4 GiB or more cannot be held; its size modulo 2^32 is not its size.
  if (high != 0) return false;

  LoadedLibrary* listed = nullptr;
  try {
    listed = &g_library.state.Append(path, size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Listed before the read: a file that fails to read stays listed.
  DWORD read = 0;
  if (!ReadFile(file.get(), listed->buffer.get(), size, &read, nullptr) || read != size) return false;
  return g_library.state.ParseLast().added;
}

// Under the lock, so an unload cannot slip between the tables and the flag.
void EndLoad(bool added) {
  if (added) g_library.loaded = true;
}

DWORD WINAPI DefaultLoadThread(void* module) {
  LoadSignatureFile(g_library.defaultPath);
  // The thread holds its own reference on the module, so the host may free
  // the DLL while a load runs without pulling the code from under it.
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
  return 0;
}

// The module's own file name with everything after its last backslash
// replaced by the library name; false when that would not fit.
bool BuildDefaultPath(const char* moduleName, char* out) {
  const std::string_view name(moduleName);
  const std::size_t slash = text::FindLastChar(name, '\\', platform::ActiveCodePage());
  const std::size_t keep = slash == std::string_view::npos ? 0 : slash + 1;
  if (keep + sizeof kDefaultLibraryName > MAX_PATH) return false;
  std::memcpy(out, moduleName, keep);
  std::memcpy(out + keep, kDefaultLibraryName, sizeof kDefaultLibraryName);
  return true;
}

bool StartLoaderThread(HINSTANCE module) {
  char moduleName[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, moduleName, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  if (!BuildDefaultPath(moduleName, g_library.defaultPath)) return false;
  platform::UniqueModule pin(LoadLibraryA(moduleName));
  if (!pin) return false;
  DWORD id = 0;
  platform::UniqueKernelHandle thread(CreateThread(nullptr, 0, DefaultLoadThread, pin.get(), 0, &id));
  if (!thread) return false;
  pin.release();  // the thread frees it
  return true;    // nobody waits for the thread; its handle closes here
}

}  // namespace

LibraryInfoValues CurrentLibraryInfo() {
  platform::SharedGuard guard(g_library.lock);
  return g_library.state.Values();
}

void StartDefaultLibraryLoad(HINSTANCE module) {
  if (g_library.loaded) return;
  bool expected = false;
  if (!g_library.loading.compare_exchange_strong(expected, true)) return;
  // A load may have ended between the two tests.
  if (g_library.loaded || !StartLoaderThread(module)) g_library.loading = false;
}

bool LoadSignatureFile(const char* path) {
  bool added = false;
  {
    RaisedPriority raised;
    platform::ExclusiveGuard guard(g_library.lock);
    added = LoadLocked(path);
    EndLoad(added);
  }
  g_library.loading = false;
  return added;
}

HRESULT LoadLibraryFile(const char* path) {
  if (path == nullptr) return E_INVALIDARG;
  bool added = false;
  {
    platform::ExclusiveGuard guard(g_library.lock);
    if (g_library.state.IsListed(path)) return E_FAIL;
    RaisedPriority raised;
    added = LoadLocked(path);
    EndLoad(added);
  }
  return added ? S_OK : E_FAIL;
}

HRESULT UnloadLibraries() {
  platform::ExclusiveGuard guard(g_library.lock);
  g_library.state.Unload();
  g_library.loaded = false;
  return S_OK;
}

bool IsLibraryLoaded() { return g_library.loaded; }
bool IsLibraryLoading() { return g_library.loading; }

ProfileReader::ProfileReader(const std::atomic<ProfileId>& choice) {
  g_library.lock.LockShared();
  profile_ = &g_library.state.Profiles().Get(choice.load());
}

ProfileReader::~ProfileReader() { g_library.lock.UnlockShared(); }

}  // namespace vexa::library
