/* hold_file PATH NAME: keeps PATH open without delete sharing, as a program
   using the file would, until the event NAME-release is set (or a minute
   has passed). NAME-ready is set, and "held" printed, once the file is held. */
#include <windows.h>
#include <stdio.h>

int main(int argc, char** argv) {
  char name[MAX_PATH];
  HANDLE file, ready, release;
  if (argc != 3) return 2;
  file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 3;
  snprintf(name, sizeof name, "%s-release", argv[2]);
  release = CreateEventA(NULL, TRUE, FALSE, name);
  snprintf(name, sizeof name, "%s-ready", argv[2]);
  ready = CreateEventA(NULL, TRUE, FALSE, name);
  if (!release || !ready) return 4;
  SetEvent(ready);
  printf("held\n");
  fflush(stdout);
  WaitForSingleObject(release, 60000);
  CloseHandle(file);
  return 0;
}
