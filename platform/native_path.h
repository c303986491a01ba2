// The native (NT) form of a Win32 path, as a rename through a handle takes
// its new name: "C:\a" is "\??\C:\a", a network path "\\server\share\a" is
// "\??\UNC\server\share\a", and a verbatim path ("\\?\C:\a",
// "\\?\UNC\server\share\a") keeps what follows its prefix as it is.
// Portable: tested natively.
#ifndef VEXA_PLATFORM_NATIVE_PATH_H
#define VEXA_PLATFORM_NATIVE_PATH_H

#include <string>

namespace vexa::platform {

std::wstring NativePath(const std::wstring& path);

// A path the platform answers in verbatim form ("\\?\C:\a",
// "\\?\UNC\server\share\a") in its plain form; any other path as it is.
std::wstring WithoutVerbatimPrefix(const std::wstring& path);

}  // namespace vexa::platform

#endif
