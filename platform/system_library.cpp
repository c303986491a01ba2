/*
 * Joins the system folder and a file name into one path and loads the DLL from there.
 */
#include "platform/system_library.h"

#include <cstring>

namespace vexa::platform {

UniqueModule LoadSystemLibrary(const char* fileName) {
  char path[MAX_PATH];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  // Counts the backslash and leaves room for the terminator; a failure gives an empty owner.
  if (length == 0 || length + 1 + std::strlen(fileName) >= MAX_PATH) return UniqueModule();
  path[length] = '\\';
  std::strcpy(path + length + 1, fileName);
  return UniqueModule(LoadLibraryA(path));
}

}  // namespace vexa::platform
