// Files that change, lie about their size or are no files at all, scanned
// through the real DLL: each is a failure of that one file (never a clean
// result, never a crash), and the next file is scanned as usual.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/library_writer.h"
#include "tests/scan/engine_fixture.h"
#include "tests/support/iat_patch.h"
#include "tests/support/unix_side.h"

namespace vexa::test {
namespace {

using library::ByteRunSpec;
using library::LibraryWriter;
using platform::ComPtr;
using platform::UniqueFile;

const std::string kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

ByteRunSpec RunSpec(std::uint32_t offset, const std::string& bytes, const std::string& name, std::uint8_t flag = 0) {
  return {flag, offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name};
}

std::vector<std::uint8_t> FileWith(std::size_t size, std::size_t offset, const std::string& piece) {
  std::vector<std::uint8_t> bytes = FilledBytes(size, 0x20);
  std::copy(piece.begin(), piece.end(), bytes.begin() + offset);
  return bytes;
}

struct Outcome {
  HRESULT hr = E_UNEXPECTED;
  long infected = -1;
  std::string name;  // empty when no item came back
};

Outcome Scan(IFileScan* scan, const std::string& path) {
  Outcome o;
  IReportItem* item = reinterpret_cast<IReportItem*>(0x1);
  o.hr = scan->ScanFile(path.c_str(), &o.infected, &item);
  EXPECT_NE(item, reinterpret_cast<IReportItem*>(0x1)) << path;
  if (item && item != reinterpret_cast<IReportItem*>(0x1)) {
    o.name = TextProperty(item, "TrojanName");
    item->Release();
  }
  return o;
}

// Only a file nobody else holds opens without sharing: the engine let go.
bool NobodyHolds(const std::string& path) {
  return static_cast<bool>(
      UniqueFile(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
}

// Wine, like Windows, refuses to cut a file below a mapped view of it.
bool CanCut(const std::string& path, LONG size) {
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  return file && SetFilePointer(file.get(), size, nullptr, FILE_BEGIN) == static_cast<DWORD>(size) &&
         SetEndOfFile(file.get());
}

bool CutOnLinuxSide(const std::string& path, long long size) {
  return RunUnix("/usr/bin/truncate", {"-s", std::to_string(size), UnixPath(path)},
                 [&] { return ListedSize(path) == size; });
}

// What the patched imports do before they call through.
std::function<void()> g_beforeRead;
bool g_readsHitALock = false;
std::function<void()> g_afterMap;

BOOL WINAPI PatchedReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (g_beforeRead) std::exchange(g_beforeRead, nullptr)();
  if (g_readsHitALock) {
    // Wine does not bind reads to byte-range locks; Windows answers this.
    if (read) *read = 0;
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  return ReadFile(file, buffer, size, read, overlapped);
}

LPVOID WINAPI PatchedMapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low, SIZE_T size) {
  LPVOID view = MapViewOfFile(mapping, access, high, low, size);
  if (g_afterMap) std::exchange(g_afterMap, nullptr)();
  return view;
}

class HostileFileTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dllFolder_ = new TempFolder;
    dll_ = new VexaDll(dllFolder_->Path());
    kernel_ = new ComPtr<IScanKernel>(dll_->NewKernel());
    const std::string library = dllFolder_->Write(
        "hostile.lib", LibraryWriter()
                           .ByteRuns({RunSpec(0, kEicar, "EICAR-Test-File"), RunSpec(0, "MZsig", "Trojan.A"),
                                      RunSpec(524284, "edge", "At.Edge")})
                           .Build()
                           .bytes);
    ASSERT_EQ((*kernel_)->LoadLibraryFile(library.c_str()), S_OK);
  }
  static void TearDownTestSuite() { delete kernel_; }
  void SetUp() override {
    ASSERT_TRUE(*kernel_);
    scan_ = FileScanOf(*kernel_);
    ASSERT_TRUE(scan_);
  }
  void TearDown() override {
    g_beforeRead = nullptr;
    g_readsHitALock = false;
    g_afterMap = nullptr;
  }
  Outcome ScanPath(const std::string& path) { return Scan(scan_.get(), path); }
  void ExpectNextFileScansAsUsual() {
    EXPECT_EQ(ScanPath(files_.Write("next.exe", FileWith(300 * 1024, 0, "MZsig"))).name, "Trojan.A");
  }

  static TempFolder* dllFolder_;
  static VexaDll* dll_;
  static ComPtr<IScanKernel>* kernel_;
  TempFolder files_;
  ComPtr<IFileScan> scan_;
};
TempFolder* HostileFileTest::dllFolder_ = nullptr;
VexaDll* HostileFileTest::dll_ = nullptr;
ComPtr<IScanKernel>* HostileFileTest::kernel_ = nullptr;

TEST_F(HostileFileTest, FileThatShrinksBeforeItsBytesAreReadFailsAlone) {
  const std::string path = files_.Write("download.exe", FileWith(300 * 1024, 0, "MZsig"));
  g_beforeRead = [&] { ASSERT_TRUE(CanCut(path, 10)); };
  {
    const IatPatch read(dll_->module(), "kernel32.dll", "ReadFile", reinterpret_cast<const void*>(&PatchedReadFile));
    ASSERT_TRUE(read.Active());
    const Outcome shrunk = ScanPath(path);
    EXPECT_EQ(shrunk.hr, VEXA_E_READ_FAULT);
    EXPECT_EQ(shrunk.infected, 0);
    EXPECT_EQ(shrunk.name, "");
  }
  EXPECT_TRUE(NobodyHolds(path));
  ExpectNextFileScansAsUsual();
}

TEST_F(HostileFileTest, FileWithALockedRangeIsStillExaminedByteForByte) {
  const std::string path = files_.Write("locked.exe", FileWith(600 * 1024, 524284, "edge"));
  {
    const UniqueFile holder(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    ASSERT_TRUE(LockFile(holder.get(), 524000, 0, 4096, 0));
    g_readsHitALock = true;
    const IatPatch read(dll_->module(), "kernel32.dll", "ReadFile", reinterpret_cast<const void*>(&PatchedReadFile));
    ASSERT_TRUE(read.Active());
    const Outcome o = ScanPath(path);
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.name, "At.Edge");  // the same 524288 bytes as a read would give
    UnlockFile(holder.get(), 524000, 0, 4096, 0);
  }
  EXPECT_TRUE(CanCut(path, 10)) << "a view of the file is still mapped";
  EXPECT_TRUE(NobodyHolds(path));
}

TEST_F(HostileFileTest, ViewThatFaultsWhenTheFileShrinksFailsAlone) {
  const std::string path = files_.Write("copying.exe", FileWith(300 * 1024, 0, "MZsig"));
  g_readsHitALock = true;
  // Cut from the Linux side once the view is mapped: the copy's first touch
  // of the view faults.
  g_afterMap = [&] { ASSERT_TRUE(CutOnLinuxSide(path, 0)); };
  {
    const IatPatch read(dll_->module(), "kernel32.dll", "ReadFile", reinterpret_cast<const void*>(&PatchedReadFile));
    const IatPatch map(dll_->module(), "kernel32.dll", "MapViewOfFile",
                       reinterpret_cast<const void*>(&PatchedMapViewOfFile));
    ASSERT_TRUE(read.Active());
    ASSERT_TRUE(map.Active());
    const Outcome faulted = ScanPath(path);
    EXPECT_FALSE(g_afterMap) << "the file was never mapped";
    EXPECT_EQ(faulted.hr, VEXA_E_READ_FAULT);
    EXPECT_EQ(faulted.infected, 0);
    EXPECT_EQ(faulted.name, "");
  }
  EXPECT_TRUE(CanCut(path, 0)) << "the faulted view is still mapped";
  EXPECT_TRUE(NobodyHolds(path));
  g_readsHitALock = false;
  ExpectNextFileScansAsUsual();
}

// The platform's version reader (in kernelbase under Wine) maps the DLL as
// a data file and copies its version resource out of the view with memcpy.
// On Windows a network or removable medium that fails under that view makes
// the copy raise an in-page error; Wine reads such views into memory, so the
// first copy on the scanning thread from a view that is no loaded module
// raises it here, as Windows would: a read at the view's address.
std::function<void()> g_beforeMappedCopy;
DWORD g_copyingThread = 0;
bool InDataFileView(const void* address) {
  MEMORY_BASIC_INFORMATION region = {};
  if (!VirtualQuery(address, &region, sizeof region)) return false;
  if (region.Type == MEM_MAPPED) return true;
  char name[MAX_PATH];
  return region.Type == MEM_IMAGE &&
         GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), name, MAX_PATH) == 0;
}
void* CDECL FailingMemcpy(void* out, const void* in, size_t length) {
  if (g_beforeMappedCopy && GetCurrentThreadId() == g_copyingThread && InDataFileView(in)) {
    std::exchange(g_beforeMappedCopy, nullptr)();
  }
  return memcpy(out, in, length);
}

TEST_F(HostileFileTest, DllWhoseMediumFailsWhileItsVersionIsReadFailsAlone) {
  const std::string fixture = ProgramFolder() + "\\content_fixtures\\fx_app_chuanqi.dll";
  const std::string path = files_.Path() + "\\helper.dll";
  ASSERT_TRUE(CopyFileA(fixture.c_str(), path.c_str(), FALSE));
  HMODULE reader = GetModuleHandleA("kernelbase.dll");
  if (!reader) reader = GetModuleHandleA("version.dll");
  ASSERT_TRUE(reader);
  const IatPatch copy(reader, "ntdll.dll", "memcpy", reinterpret_cast<const void*>(&FailingMemcpy));
  ASSERT_TRUE(copy.Active());
  g_copyingThread = GetCurrentThreadId();
  g_beforeMappedCopy = [] {
    const ULONG_PTR readAt[] = {0, 0x10000, static_cast<ULONG_PTR>(0xC000009DL)};  // STATUS_DEVICE_NOT_CONNECTED
    RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, readAt);
  };
  const Outcome o = ScanPath(path);
  EXPECT_FALSE(g_beforeMappedCopy) << "the version resource was never copied from a view";
  g_beforeMappedCopy = nullptr;
  EXPECT_EQ(o.hr, VEXA_E_READ_FAULT);
  EXPECT_EQ(o.infected, 0);
  ExpectNextFileScansAsUsual();
}

TEST_F(HostileFileTest, SizesOf4GiBAndMoreAreTakenWholeAndExaminedUpTo512KiB) {
  const long long kGiB = 1024LL * 1024 * 1024;
  const long long sizes[] = {4294967295LL, 4294967296LL, 4294967306LL, 5 * kGiB};
  for (long long size : sizes) {
    SCOPED_TRACE(size);
    // Sparse: the Linux side only records the length.
    const std::string path = files_.Write("big" + std::to_string(size) + ".com", kEicar);
    ASSERT_TRUE(CutOnLinuxSide(path, size));
    const Outcome o = ScanPath(path);
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.name, "EICAR-Test-File");
  }
  // 4 GiB + 10 bytes is a large file of 524288 examined bytes, not a 10-byte one.
  const std::string edge = files_.Write("edge.bin", FileWith(524288, 524284, "edge"));
  ASSERT_TRUE(CutOnLinuxSide(edge, 4294967306LL));
  EXPECT_EQ(ScanPath(edge).name, "At.Edge");
}

TEST_F(HostileFileTest, LibraryOf4GiBOrMoreIsNotTakenForItsFirstBytes) {
  const std::vector<std::uint8_t> head = LibraryWriter().ByteRuns({RunSpec(0, "HUGE", "Huge.Library")}).Build().bytes;
  const std::string path = files_.Write("huge.lib", head);
  ASSERT_TRUE(CutOnLinuxSide(path, 4294967296LL + static_cast<long long>(head.size())));
  EXPECT_EQ((*kernel_)->LoadLibraryFile(path.c_str()), E_FAIL);
  EXPECT_EQ(ScanPath(files_.Write("huge.exe", FileWith(100, 0, "HUGE"))).infected, 0);
}

TEST_F(HostileFileTest, DeviceNamesAndFifosAreNotDiskFiles) {
  const std::string folder = files_.Folder("devices");
  // Win32 opens the device for these names; the \\?\ form makes the file.
  for (const char* name : {"nul.txt", "aux.c", "com1.exe", "NUL"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "\\" + name;
    ASSERT_TRUE(WriteBytes("\\\\?\\" + path, std::vector<std::uint8_t>(kEicar.begin(), kEicar.end())));
    ASSERT_EQ(ListedSize("\\\\?\\" + path), static_cast<long long>(kEicar.size()));
    const Outcome o = ScanPath(path);
    EXPECT_EQ(o.hr, VEXA_E_NOT_DISK_FILE);
    EXPECT_EQ(o.infected, 0);
    EXPECT_EQ(o.name, "");
  }
  const std::string fifo = folder + "\\pipe.com";
  ASSERT_TRUE(RunUnix("/usr/bin/mkfifo", {UnixPath(folder) + "/pipe.com"}, [&] { return ListedSize(fifo) >= 0; }));
  const Outcome pipe = ScanPath(fifo);
  EXPECT_EQ(pipe.hr, VEXA_E_NOT_DISK_FILE);
  EXPECT_EQ(pipe.infected, 0);
  EXPECT_EQ(ScanPath(files_.Write("devices\\eicar.com", kEicar)).name, "EICAR-Test-File");
}

// A scan reads the profile choice and the tables under one hold of the
// library's lock. The scanning thread is held at that lock (its next
// critical section once the file's bytes are in) while another thread
// switches to the flagged profile and loads a second library. The file
// matches only a full-profile entry of the second library: neither the
// state before (full profile, first library) nor the one after (flagged
// profile, both libraries) finds it.
struct ParkAtLock {
  DWORD thread = 0;
  bool armed = false;
  HANDLE parked = nullptr;
  HANDLE resume = nullptr;
} g_park;

void ArmParkOnScanningThread() {
  if (GetCurrentThreadId() == g_park.thread) g_park.armed = true;
}
BOOL WINAPI ArmingReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  const BOOL ok = ReadFile(file, buffer, size, read, overlapped);
  ArmParkOnScanningThread();
  return ok;
}
LPVOID WINAPI ArmingMapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low, SIZE_T size) {
  LPVOID view = MapViewOfFile(mapping, access, high, low, size);
  ArmParkOnScanningThread();
  return view;
}
void WINAPI ParkingEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (GetCurrentThreadId() == g_park.thread && std::exchange(g_park.armed, false)) {
    SetEvent(g_park.parked);
    WaitForSingleObject(g_park.resume, INFINITE);
  }
  EnterCriticalSection(section);
}

struct ScanJob {
  IFileScan* scan;
  std::string path;
  Outcome outcome;
};

DWORD WINAPI ScanOnParkingThread(void* argument) {
  auto* job = static_cast<ScanJob*>(argument);
  g_park.thread = GetCurrentThreadId();
  job->outcome = Scan(job->scan, job->path);
  return 0;
}

TEST(ScanConsistency, ProfileChoiceAndTablesComeFromOneMoment) {
  TempFolder folder;
  const VexaDll dll(folder.Path());
  const ComPtr<IScanKernel> kernel = dll.NewKernel();
  const ComPtr<IFileScan> scan = FileScanOf(kernel);
  ASSERT_TRUE(scan);
  const std::string first =
      folder.Write("first.lib", LibraryWriter().ByteRuns({RunSpec(0, "NOPE", "First.Library")}).Build().bytes);
  const std::string second =
      folder.Write("second.lib", LibraryWriter().ByteRuns({RunSpec(0, "MIX!", "Mixed.State", 0)}).Build().bytes);
  const std::string target = folder.Write("target.exe", FileWith(200, 0, "MIX!"));
  ASSERT_EQ(kernel->LoadLibraryFile(first.c_str()), S_OK);
  ASSERT_EQ(Scan(scan.get(), target).infected, 0);

  const platform::UniqueKernelHandle parked(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  const platform::UniqueKernelHandle resume(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  g_park = {0, false, parked.get(), resume.get()};
  const IatPatch read(dll.module(), "kernel32.dll", "ReadFile", reinterpret_cast<const void*>(&ArmingReadFile));
  const IatPatch map(dll.module(), "kernel32.dll", "MapViewOfFile",
                     reinterpret_cast<const void*>(&ArmingMapViewOfFile));
  const IatPatch enter(dll.module(), "kernel32.dll", "EnterCriticalSection",
                       reinterpret_cast<const void*>(&ParkingEnterCriticalSection));
  ASSERT_TRUE(read.Active() || map.Active());
  ASSERT_TRUE(enter.Active());

  ScanJob job{scan.get(), target, {}};
  const platform::UniqueKernelHandle scanner(CreateThread(nullptr, 0, ScanOnParkingThread, &job, 0, nullptr));
  ASSERT_TRUE(scanner);
  ASSERT_EQ(WaitForSingleObject(parked.get(), 10000), WAIT_OBJECT_0);
  ASSERT_EQ(kernel->SetSignatureProfile(2), S_OK);
  ASSERT_EQ(kernel->LoadLibraryFile(second.c_str()), S_OK);
  SetEvent(resume.get());
  ASSERT_EQ(WaitForSingleObject(scanner.get(), 10000), WAIT_OBJECT_0);
  EXPECT_EQ(job.outcome.hr, S_OK);
  EXPECT_EQ(job.outcome.name, "") << "a scan mixed the profile before with the tables after";
  // The state after, seen again from this thread.
  EXPECT_EQ(Scan(scan.get(), target).infected, 0);
  ASSERT_EQ(kernel->SetSignatureProfile(1), S_OK);
  EXPECT_EQ(Scan(scan.get(), target).name, "Mixed.State");
}

}  // namespace
}  // namespace vexa::test
