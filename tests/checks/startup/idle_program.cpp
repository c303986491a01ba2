// A live program for the vexascan check 2 test, which starts it from Python
// under the name FOO.EXE: it runs until the test ends it.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
