// hold_file PATH: opens PATH (a file or a folder) with no sharing, prints
// "held" and keeps it open until its standard input ends, so other programs
// cannot open it (a file another program has locked, as Windows makes one).
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const DWORD attributes = GetFileAttributesA(argv[1]);
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  HANDLE file = CreateFileA(argv[1], folder ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s: %lu\n", argv[1], GetLastError());
    return 2;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  CloseHandle(file);
  return 0;
}
