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
LONG ModuleLockCount() { return InterlockedCompareExchange(&g_lockCount, 0, 0); }

}  // namespace vexa::engine
