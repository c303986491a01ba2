/*
 * Reads an item's type and passes the item to one of three shared routines, whose result goes back
 * to the caller unchanged. The object itself is reference counted and carries no repair data
 * between calls, so each call depends on its item alone.
 */
#include "repair/item_repair.h"

#include <oleauto.h>

#include <new>

#include "repair/file_repair.h"
#include "repair/ini_repair.h"
#include "repair/registry_repair.h"

namespace vexa::repair {

namespace {

// Built with the module, shared by every CItemRepair; they keep no state.
CRegistryRepair g_registryRepair;
CFileRepair g_fileRepair;
CIniRepair g_iniRepair;

// The routine that repairs items of this "Type", or null.
IItemRepair* RoutineFor(long type) {
  switch (type) {
    case VEXA_ITEM_REGISTRY: return &g_registryRepair;
    case VEXA_ITEM_FILE: return &g_fileRepair;
    case VEXA_ITEM_INI: return &g_iniRepair;
    default: return nullptr;
  }
}

}  // namespace

HRESULT CItemRepair::Create(REFIID riid, void** out) {
  CItemRepair* repair = new (std::nothrow) CItemRepair;
  if (!repair) return E_OUTOFMEMORY;
  // The count starts at zero, so this reference keeps the object alive through the query. On
  // success it goes 1, 2, 1 and the caller owns the last; on failure the Release below destroys
  // the object.
  repair->AddRef();
  const HRESULT hr = repair->QueryInterface(riid, out);
  repair->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE CItemRepair::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IItemRepair)) {
    *out = static_cast<IItemRepair*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CItemRepair::AddRef() { return InterlockedIncrement(&refCount_); }

ULONG STDMETHODCALLTYPE CItemRepair::Release() {
  const LONG count = InterlockedDecrement(&refCount_);
  if (count == 0) delete this;
  // Returns the local copy, as the member is gone after the delete.
  return count;
}

HRESULT STDMETHODCALLTYPE CItemRepair::Repair(IReportItem* item, long reserved) {
  if (!item) return E_POINTER;
  VARIANT type;
  VariantInit(&type);
  // Stands when the type cannot be read, is not a VT_I4 or has no routine.
  HRESULT hr = E_NOTIMPL;
  if (SUCCEEDED(item->GetValue("Type", &type, 0)) && type.vt == VT_I4) {
    if (IItemRepair* routine = RoutineFor(type.lVal)) hr = routine->Repair(item, reserved);
  }
  VariantClear(&type);
  return hr;
}

}  // namespace vexa::repair
