// Whole-process scan timing under Wine (built by run_corpus_bench.sh).
//   corpus_scan scan DLL LIBRARY FOLDER LIST   ScanFile over every listed file
//   corpus_scan floor FOLDER LIST              open, map at most 512 KiB, touch
//                                              what the matcher reads, unmap, close
//   corpus_scan read-floor FOLDER LIST         open, read at most 512 KiB into one
//                                              reused buffer, touch the same, close
//   corpus_scan calls DLL LIBRARY FILE         Win32 file calls of one ScanFile
// Prints the time of the loop alone (the library load is not in it).
#include <initguid.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tests/support/iat_patch.h"
#include "vexa.h"

namespace {

using vexa::platform::ComPtr;

// Lines are names relative to folder. A list that cannot be opened yields no paths.
std::vector<std::string> ReadList(const std::string& folder, const char* list) {
  std::vector<std::string> paths;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    // Text mode may leave the CR of a CRLF line in place. It goes before the test for empty, so a
    // line holding only a CR is dropped too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(folder + "\\" + line);
  }
  return paths;
}

// Milliseconds from an arbitrary start, so only differences mean anything. At 10,000,000 ticks a
// second, 25,000 ticks are 2.5 ms.
double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Gets the class factory, then a kernel object, loads the library into it and asks that same
// object for its IFileScan, so the scans use the library just loaded. On failure the result is
// empty and callers must test it. The factory and kernel references are dropped on return; the one
// in scan keeps the object alive.
ComPtr<IFileScan> LoadEngine(HMODULE dll, const char* library) {
  ComPtr<IFileScan> scan;
  auto get = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  ComPtr<IClassFactory> factory;
  ComPtr<IScanKernel> kernel;
  // The tests run in order and stop at the first failure, so neither a missing export nor an empty
  // factory is ever called.
  if (!get || get(CLSID_CScanKernel, IID_IClassFactory, reinterpret_cast<void**>(factory.put())) != S_OK ||
      factory->CreateInstance(nullptr, IID_IScanKernel, reinterpret_cast<void**>(kernel.put())) != S_OK) {
    std::fprintf(stderr, "no engine object\n");
    return scan;
  }
  if (kernel->LoadLibraryFile(library) != S_OK) {
    std::fprintf(stderr, "cannot load %s\n", library);
    return scan;
  }
  kernel->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put()));
  return scan;
}

int Scan(const char* dllPath, const char* library, const std::vector<std::string>& paths) {
  // The module is left loaded, because releasing scan on return still runs code inside it.
  const HMODULE dll = LoadLibraryA(dllPath);
  const ComPtr<IFileScan> scan = dll ? LoadEngine(dll, library) : ComPtr<IFileScan>();
  if (!scan) return 1;
  long found = 0;
  // The clock starts only after the engine and library are loaded.
  const double start = Now();
  for (const std::string& path : paths) {
    long infected = 0;
    scan->ScanFile(path.c_str(), &infected, nullptr);
    found += infected;
  }
  const double ms = Now() - start;
  std::printf("scan %zu files %.1f ms %.1f us/file found %ld\n", paths.size(), ms, ms * 1000 / paths.size(), found);
  return 0;
}

// What the matcher reads of a file with no match: the floating window (or
// its sampled members' window) and, for large files, the SampleKey bytes.
unsigned TouchMatcherBytes(const unsigned char* p, DWORD length) {
  // The callers print this sum, so the compiler cannot drop the reads that produce it.
  unsigned sum = 0;
  const DWORD window = length < 3115 ? length : 3115;
  for (DWORD i = 0; i < window; ++i) sum += p[i];
  // The highest offset below is 16009, so this one test covers all five reads.
  if (length >= 16384) {
    for (DWORD offset : {4009u, 6009u, 11009u, 14009u, 16009u}) sum += p[offset];
  }
  return sum;
}

// The same bytes got by a read into a buffer that every file reuses.
int ReadFloor(const std::vector<std::string>& paths) {
  // Static, since half a mebibyte is a lot for a stack. Reuse means that no file pays for a fresh
  // buffer.
  static unsigned char buffer[524288];
  unsigned sum = 0;
  const double start = Now();
  for (const std::string& path : paths) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0;
    // Passes the count actually read, so bytes left over from an earlier, longer file are not
    // touched.
    if (ReadFile(file, buffer, sizeof buffer, &read, nullptr)) sum += TouchMatcherBytes(buffer, read);
    CloseHandle(file);
  }
  const double ms = Now() - start;
  std::printf("read-floor %zu files %.1f ms %.1f us/file (%u)\n", paths.size(), ms, ms * 1000 / paths.size(), sum);
  return 0;
}

// The counterpart of ReadFloor through a mapping: the bytes come in as page faults when they are
// touched. Unmapping and both closes are inside the timed loop, so their cost is part of the
// floor.
int Floor(const std::vector<std::string>& paths) {
  unsigned sum = 0;
  const double start = Now();
  for (const std::string& path : paths) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    const DWORD size = GetFileSize(file, nullptr);
    const DWORD length = size < 524288 ? size : 524288;
    // An empty file cannot be mapped, so a length of 0 skips straight to the close.
    if (HANDLE mapping = length ? CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, length, nullptr) : nullptr) {
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, length)) {
        sum += TouchMatcherBytes(static_cast<const unsigned char*>(view), length);
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
    CloseHandle(file);
  }
  const double ms = Now() - start;
  std::printf("floor %zu files %.1f ms %.1f us/file (%u)\n", paths.size(), ms, ms * 1000 / paths.size(), sum);
  return 0;
}

// Counting stand-ins for the file functions the engine might call.
long g_calls[16];
// The position of a name is its index in g_calls and g_original, the first argument of its
// VEXA_COUNTER and its place in counters in Calls. A new function must be added at the same
// position in all of them, and the two arrays have room for 16.
const char* const kCounted[] = {"CreateFileA", "GetFileSize", "CreateFileMappingA", "MapViewOfFile",
                                "UnmapViewOfFile", "CloseHandle", "ReadFile", "FindFirstFileA",
                                "FindClose", "GetFileAttributesA", "SetFilePointer", "GetFileSizeEx",
                                "GetFileType"};
constexpr int kCountedCount = sizeof kCounted / sizeof kCounted[0];
// The real functions, which the counting ones call. An entry must be filled before its patch is in
// place.
void* g_original[16];

// Defines Count_name with the signature of the real function: it adds one to its slot and forwards
// the arguments unchanged. The parameter and argument lists come in parentheses, so that each
// passes as one macro argument despite its commas. The increment is not atomic, so counts are
// exact only while one thread makes the calls.
#define VEXA_COUNTER(i, name, ret, params, args)                                    \
  ret WINAPI Count_##name params {                                                 \
    ++g_calls[i];                                                                  \
    return reinterpret_cast<ret(WINAPI*) params>(g_original[i]) args;              \
  }
VEXA_COUNTER(0, CreateFileA, HANDLE, (LPCSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),
             (a, b, c, d, e, f, g))
VEXA_COUNTER(1, GetFileSize, DWORD, (HANDLE a, LPDWORD b), (a, b))
VEXA_COUNTER(2, CreateFileMappingA, HANDLE, (HANDLE a, LPSECURITY_ATTRIBUTES b, DWORD c, DWORD d, DWORD e, LPCSTR f),
             (a, b, c, d, e, f))
VEXA_COUNTER(3, MapViewOfFile, LPVOID, (HANDLE a, DWORD b, DWORD c, DWORD d, SIZE_T e), (a, b, c, d, e))
VEXA_COUNTER(4, UnmapViewOfFile, BOOL, (LPCVOID a), (a))
VEXA_COUNTER(5, CloseHandle, BOOL, (HANDLE a), (a))
VEXA_COUNTER(6, ReadFile, BOOL, (HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e))
VEXA_COUNTER(7, FindFirstFileA, HANDLE, (LPCSTR a, LPWIN32_FIND_DATAA b), (a, b))
VEXA_COUNTER(8, FindClose, BOOL, (HANDLE a), (a))
VEXA_COUNTER(9, GetFileAttributesA, DWORD, (LPCSTR a), (a))
VEXA_COUNTER(10, SetFilePointer, DWORD, (HANDLE a, LONG b, PLONG c, DWORD d), (a, b, c, d))
VEXA_COUNTER(11, GetFileSizeEx, BOOL, (HANDLE a, PLARGE_INTEGER b), (a, b))
VEXA_COUNTER(12, GetFileType, DWORD, (HANDLE a), (a))

int Calls(const char* dllPath, const char* library, const char* path) {
  const HMODULE dll = LoadLibraryA(dllPath);
  const ComPtr<IFileScan> scan = dll ? LoadEngine(dll, library) : ComPtr<IFileScan>();
  if (!scan) return 1;
  // In the order of kCounted, since the loop below pairs the two by index.
  const void* counters[] = {
      reinterpret_cast<const void*>(&Count_CreateFileA),     reinterpret_cast<const void*>(&Count_GetFileSize),
      reinterpret_cast<const void*>(&Count_CreateFileMappingA), reinterpret_cast<const void*>(&Count_MapViewOfFile),
      reinterpret_cast<const void*>(&Count_UnmapViewOfFile), reinterpret_cast<const void*>(&Count_CloseHandle),
      reinterpret_cast<const void*>(&Count_ReadFile),        reinterpret_cast<const void*>(&Count_FindFirstFileA),
      reinterpret_cast<const void*>(&Count_FindClose),       reinterpret_cast<const void*>(&Count_GetFileAttributesA),
      reinterpret_cast<const void*>(&Count_SetFilePointer),  reinterpret_cast<const void*>(&Count_GetFileSizeEx),
      reinterpret_cast<const void*>(&Count_GetFileType)};
  // The engine object's background load of trojan.lib runs on its own
  // thread; let it end so only the scan is counted.
  Sleep(1000);
  std::vector<vexa::test::IatPatch*> patches;
  for (int i = 0; i < kCountedCount; ++i) {
    // Looked up first, because a call may come through the patch as soon as it exists.
    g_original[i] = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), kCounted[i]));
    patches.push_back(new vexa::test::IatPatch(dll, "kernel32.dll", kCounted[i], counters[i]));
  }
  long infected = 0;
  scan->ScanFile(path, &infected, nullptr);
  // The patches are removed before the totals are made, so the counts cover the one ScanFile.
  for (auto* p : patches) delete p;
  long total = 0;
  for (int i = 0; i < kCountedCount; ++i) {
    // Functions that were not called are left out of the listing.
    if (g_calls[i]) std::printf("  %s %ld\n", kCounted[i], g_calls[i]);
    total += g_calls[i];
  }
  std::printf("calls: %ld Win32 file calls for one ScanFile (infected %ld)\n", total, infected);
  return 0;
}

}  // namespace

// Each mode needs its exact number of arguments, and argc includes the program name, so scan with
// its four operands needs 6. Only calls takes a complete path; the other modes put FOLDER before
// each listed name. The exit code is 1 when the engine fails and 2 for wrong usage.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "scan" && argc == 6) return Scan(argv[2], argv[3], ReadList(argv[4], argv[5]));
  if (mode == "floor" && argc == 4) return Floor(ReadList(argv[2], argv[3]));
  if (mode == "read-floor" && argc == 4) return ReadFloor(ReadList(argv[2], argv[3]));
  if (mode == "calls" && argc == 5) return Calls(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: corpus_scan scan DLL LIBRARY FOLDER LIST | floor FOLDER LIST | read-floor FOLDER LIST | "
               "calls DLL LIBRARY FILE\n");
  return 2;
}
