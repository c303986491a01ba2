/*
 * Keeps the DLL's instance handle and the interlocked count that DllCanUnloadNow consults.
 */
#include "engine/module.h"

namespace vexa::engine {

namespace {
HINSTANCE g_instance = nullptr;
volatile LONG g_lockCount = 0;
}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }
void RecordModuleInstance(HINSTANCE instance) { g_instance = instance; }
void LockModule() { InterlockedIncrement(&g_lockCount); }
void UnlockModule() { InterlockedDecrement(&g_lockCount); }
// Exchanging 0 for 0 changes nothing and returns the current count.
LONG ModuleLockCount() { return InterlockedCompareExchange(&g_lockCount, 0, 0); }

HMODULE PinModule() {
  char name[MAX_PATH];
  const DWORD length = GetModuleFileNameA(g_instance, name, MAX_PATH);
  // A length of MAX_PATH means the path was cut off and must not be loaded.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return LoadLibraryA(name);
}

}  // namespace vexa::engine
