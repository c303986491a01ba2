// Threads against processes under Wine, for the two kinds of per-file work a
// parallel scan does (built by run_lanes_bench.sh):
//   lanes scan threads N LIST     ScanFile of every listed file, N threads on one engine object
//   lanes scan slice K N LIST     ScanFile of the files K, K+N, K+2N, ... (one of N processes)
//   lanes read threads N LIST     open, read at most 512 KiB, close, N threads
//   lanes read slice K N LIST     the same for one slice
// LIST holds one Windows path per line. The engine is the vexa.dll beside
// this program, with the trojan.lib beside it. Prints the files done; the
// script times the whole process (start-up and engine load included), so
// both ways are timed alike.
#include <initguid.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "vexa.h"

namespace {

using vexa::platform::ComPtr;
using vexa::platform::UniqueFile;
using vexa::platform::UniqueKernelHandle;
using vexa::platform::UniqueModule;

std::vector<std::string> ReadList(const char* list) {
  std::vector<std::string> paths;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

ComPtr<IFileScan> g_engine;
std::vector<std::string> g_paths;
volatile LONG g_next = -1;
volatile LONG g_done = 0;

bool OpenEngine() {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self, n);
  folder.erase(folder.rfind('\\') + 1);
  static UniqueModule dll(LoadLibraryA((folder + "vexa.dll").c_str()));
  if (!dll) return false;
  auto get = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void (*)()>(GetProcAddress(dll.get(), "DllGetClassObject")));
  ComPtr<IClassFactory> factory;
  if (!get || get(CLSID_CScanKernel, IID_IClassFactory, reinterpret_cast<void**>(factory.put())) != S_OK ||
      factory->CreateInstance(nullptr, IID_IFileScan, reinterpret_cast<void**>(g_engine.put())) != S_OK)
    return false;
  // As vexascan does: a scan of a path that cannot exist returns quickly once
  // the background load of trojan.lib has ended.
  for (int attempt = 0; attempt < 30; ++attempt) {
    const ULONGLONG start = GetTickCount64();
    long infected = 0;
    ComPtr<IReportItem> item;
    g_engine->ScanFile((folder + "?probe").c_str(), &infected, item.put());
    if (GetTickCount64() - start < 1500) break;
  }
  dll.release();  // stays mapped until the process ends
  return true;
}

void Scan(const std::string& path) {
  long infected = 0;
  ComPtr<IReportItem> item;
  g_engine->ScanFile(path.c_str(), &infected, item.put());
}

void Read(const std::string& path) {
  static thread_local std::vector<char> buffer(524288);
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD got = 0;
  ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
}

bool g_scan = false;

DWORD WINAPI Lane(void*) {
  for (;;) {
    const LONG i = InterlockedIncrement(&g_next);
    if (i >= static_cast<LONG>(g_paths.size())) return 0;
    if (g_scan) Scan(g_paths[static_cast<std::size_t>(i)]);
    else Read(g_paths[static_cast<std::size_t>(i)]);
    InterlockedIncrement(&g_done);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: lanes scan|read threads N LIST | scan|read slice K N LIST\n");
    return 2;
  }
  g_scan = std::strcmp(argv[1], "scan") == 0;
  const bool threads = std::strcmp(argv[2], "threads") == 0;
  if (g_scan && !OpenEngine()) {
    std::fprintf(stderr, "no engine\n");
    return 2;
  }
  if (threads) {
    const int n = std::atoi(argv[3]);
    g_paths = ReadList(argv[4]);
    std::vector<UniqueKernelHandle> lanes;
    for (int i = 0; i < n; ++i) lanes.emplace_back(CreateThread(nullptr, 0, Lane, nullptr, 0, nullptr));
    for (const UniqueKernelHandle& lane : lanes) WaitForSingleObject(lane.get(), INFINITE);
  } else {
    if (argc < 6) return 2;
    const std::size_t k = static_cast<std::size_t>(std::atoi(argv[3]));
    const std::size_t n = static_cast<std::size_t>(std::atoi(argv[4]));
    const std::vector<std::string> all = ReadList(argv[5]);
    for (std::size_t i = k; i < all.size(); i += n) g_paths.push_back(all[i]);
    Lane(nullptr);
  }
  std::printf("%ld files\n", static_cast<long>(g_done));
  return 0;
}
