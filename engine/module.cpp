// The module's entry points: DllMain, DllGetClassObject, DllCanUnloadNow
// and the table of creatable classes.
#include <windows.h>
#include <ole2.h>

#include <atomic>

#include "engine/class_factory.h"
#include "engine/module.h"
#include "engine/new_object.h"
#include "engine/scan_kernel.h"
#include "platform/critical_section.h"
#include "repair/item_repair.h"
#include "scan/byte_buffer_pool.h"
#include "vexa.h"

namespace vexa::engine {

namespace {

struct ClassEntry {
  const CLSID* clsid;
  InstanceCreator creator;
  // Written once under the critical section, read without it.
  std::atomic<CClassFactory*> factory;
};

ClassEntry g_classes[] = {
    {&CLSID_CScanKernel, &CScanKernel::Create, {nullptr}},
    {&CLSID_CItemRepair, &repair::CItemRepair::Create, {nullptr}},
};

platform::CriticalSection g_factoryLock;

// The factory of entry, made at most once; null when memory ran out.
CClassFactory* CachedFactory(ClassEntry& entry) {
  CClassFactory* factory = entry.factory.load();
  if (factory) return factory;
  platform::CriticalSectionGuard guard(g_factoryLock);
  factory = entry.factory.load();
  if (!factory) {
    factory = NewObject<CClassFactory>(entry.creator);
    if (factory) {
      factory->AddRef();  // the table's reference
      entry.factory.store(factory);
    }
  }
  return factory;
}

void ReleaseCachedFactories() {
  for (ClassEntry& entry : g_classes) {
    if (CClassFactory* factory = entry.factory.exchange(nullptr)) factory->Release();
  }
}

}  // namespace

}  // namespace vexa::engine

using namespace vexa::engine;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      RecordModuleInstance(instance);
      DisableThreadLibraryCalls(instance);
      break;
    case DLL_PROCESS_DETACH:
      // The factory lock itself goes with the module's static objects.
      ReleaseCachedFactories();
      vexa::scan::ReleasePooledBuffers();
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (ClassEntry& entry : g_classes) {
    if (!IsEqualCLSID(clsid, *entry.clsid)) continue;
    CClassFactory* factory = CachedFactory(entry);
    if (!factory) return E_OUTOFMEMORY;
    return factory->QueryInterface(riid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }
