// The program the process tests start, copied under chosen names into chosen
// folders: it loads the DLLs named after its first argument, sets the named
// event that is its first argument, and waits until the test ends it.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int i = 2; i < argc; ++i) {
    if (!LoadLibraryA(argv[i])) return 3;
  }
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (!ready || !SetEvent(ready)) return 4;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
