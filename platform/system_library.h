// Loading a system DLL by its full path in the system folder: a bare name is
// searched for in the host's own folder first, where anyone could plant a
// DLL of that name.
#ifndef VEXA_PLATFORM_SYSTEM_LIBRARY_H
#define VEXA_PLATFORM_SYSTEM_LIBRARY_H

#include "platform/unique_handle.h"

namespace vexa::platform {

UniqueModule LoadSystemLibrary(const char* fileName);

// A function of a loaded module by its name, as the type it has; null when
// the module does not export it.
template <typename Fn>
Fn BoundFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace vexa::platform

#endif
