/* A DLL for the process checks that carries the EICAR anti-virus test text
   in its data, where a test library's floating pattern finds it; no C
   runtime, no imports. */
#include <windows.h>

__attribute__((used)) static const char kTestText[] =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

BOOL WINAPI ModuleEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
