// Placeholder until the directory walker lands.
#include "engine/scan_kernel.h"

namespace vexa::engine {

CScanKernel::WalkResult CScanKernel::WalkFolder(const char*, bool) { return WalkResult::Completed; }

}  // namespace vexa::engine
