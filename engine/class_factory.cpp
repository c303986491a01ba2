/*
 * Lets a host make instances of one class through COM. The factory's own reference count drives
 * the module lock, so a factory held by the class table alone does not keep the DLL loaded. The
 * stored creator does both the construction and the interface query.
 */
#include "engine/class_factory.h"

#include "engine/module.h"

namespace vexa::engine {

HRESULT STDMETHODCALLTYPE CClassFactory::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    // With the table's reference at 1, a host's first query makes it 2, which takes the module
    // lock; its Release brings it back to 1 and gives the lock back.
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CClassFactory::AddRef() {
  const LONG count = InterlockedIncrement(&refCount_);
  // The table holds the first reference; the second is the host's.
  if (count == 2) LockModule();
  return count;
}

ULONG STDMETHODCALLTYPE CClassFactory::Release() {
  const LONG count = InterlockedDecrement(&refCount_);
  if (count == 1) UnlockModule();
  if (count == 0) delete this;
  return count;
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return creator_(riid, out);
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
  if (lock)
    LockModule();
  else
    UnlockModule();
  return S_OK;
}

}  // namespace vexa::engine
