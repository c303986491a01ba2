// The class factory of one creatable class. The class table keeps the first
// reference; a host holding the factory (count 1 -> 2) keeps the module locked.
#ifndef VEXA_ENGINE_CLASS_FACTORY_H
#define VEXA_ENGINE_CLASS_FACTORY_H

#include <windows.h>
#include <ole2.h>

namespace vexa::engine {

// Makes a new instance and queries it for riid; *out is already null.
using InstanceCreator = HRESULT (*)(REFIID riid, void** out);

class CClassFactory final : public IClassFactory {
 public:
  explicit CClassFactory(InstanceCreator creator) : creator_(creator) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~CClassFactory() = default;

  volatile LONG refCount_ = 0;
  InstanceCreator creator_;
};

}  // namespace vexa::engine

#endif
