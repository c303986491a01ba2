// Placeholder until the loader lands: an empty library that loads nothing.
#include "library/signature_library.h"

namespace vexa::library {

LibraryInfoValues CurrentLibraryInfo() { return {}; }
void StartDefaultLibraryLoad(HINSTANCE) {}
bool LoadSignatureFile(const char*) { return false; }
HRESULT LoadLibraryFile(const char*) { return E_FAIL; }
HRESULT UnloadLibraries() { return S_OK; }
bool IsLibraryLoaded() { return false; }
bool IsLibraryLoading() { return false; }

}  // namespace vexa::library
