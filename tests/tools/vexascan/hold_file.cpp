// hold_file [--shared-writer] PATH: opens PATH (a file or a folder) with no
// sharing, prints "held" and keeps it open until its standard input ends, so
// other programs cannot open it (a file another program has locked, as
// Windows makes one). --shared-writer: a file open for writing that shares
// everything, so only programs that do not share writing cannot open it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool shared_writer = argc == 3 && std::strcmp(argv[1], "--shared-writer") == 0;
  if (argc != 2 && !shared_writer) return 2;
  const char* path = argv[argc - 1];
  const DWORD attributes = GetFileAttributesA(path);
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD sharing = shared_writer ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  HANDLE file = CreateFileA(path, folder ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                            OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s: %lu\n", path, GetLastError());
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
