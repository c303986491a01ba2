// Placeholder until the file scan lands.
#include "engine/scan_kernel.h"

namespace vexa::engine {

HRESULT STDMETHODCALLTYPE CScanKernel::ScanFile(const char*, long*, IReportItem**) { return E_NOTIMPL; }

}  // namespace vexa::engine
