// Placeholder until the check runner lands.
#include "engine/scan_kernel.h"

namespace vexa::engine {

HRESULT STDMETHODCALLTYPE CScanKernel::StartCheck(long) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CScanKernel::StopCheck() { return E_NOTIMPL; }

}  // namespace vexa::engine

namespace vexa::engine {
void CScanKernel::ShutdownCheck() {}
}  // namespace vexa::engine
