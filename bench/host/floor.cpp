// floor K N FOLDER: the platform's floor for a scan, as one of N processes:
// walks FOLDER recursively with the wide-character functions as vexascan
// does, and opens, reads the first 512 KiB of and closes the files K, K+N,
// K+2N, ... of the walk. Prints the number of files it read.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<char> g_buffer(524288);
unsigned long g_index = 0;
unsigned long g_read = 0;
unsigned long g_k = 0;
unsigned long g_n = 1;

void ReadOne(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD got = 0;
  ReadFile(file, g_buffer.data(), static_cast<DWORD>(g_buffer.size()), &got, nullptr);
  CloseHandle(file);
  ++g_read;
}

void Walk(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) Walk(folder + L"\\" + name);
    } else if (g_index++ % g_n == g_k) {
      ReadOne(folder + L"\\" + name);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  g_k = std::wcstoul(argv[1], nullptr, 10);
  g_n = std::wcstoul(argv[2], nullptr, 10);
  Walk(argv[3]);
  std::printf("%lu\n", g_read);
  return 0;
}
