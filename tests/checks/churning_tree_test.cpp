// A recursive scan of a tree whose files another process truncates and
// rewrites in a loop, as downloads and copies in progress do: the engine's
// own walk (the cookie mode) and a host's ScanFile over the same files, run
// after run. Every scan ends with a finding, a clean answer or a documented
// failure, and the process never crashes. Half the reads are told that a
// byte range is locked, so the mapped-view way in is churned as well.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "library/library_writer.h"
#include "platform/com_ptr.h"
#include "tests/checks/check_fixture.h"
#include "tests/support/iat_patch.h"
#include "tests/support/unix_side.h"

namespace vexa::test {
namespace {

// A signature of this test's own: other tests that walk the cookies folder
// meanwhile, with the default library, must not find these files.
const std::string kSeed = "VEXA-CHURN-TEST-SIGNATURE";
constexpr int kRuns = 10;
constexpr int kFiles = 12;
constexpr DWORD kHostScanMs = 1500;  // per run

// Cuts each file to nothing, then writes the seed and a run of zeros of a
// changing length, until the stop file appears (or the tree is gone, or two
// minutes have passed: a failed test leaves nothing running).
const char kChurnScript[] =
    "tree=$1; seed=$2; stop=$3; i=0\n"
    ": > $stop.started\n"
    "end=$(( $(date +%s) + 120 ))\n"
    "while [ ! -e $stop ] && [ -d $tree ] && [ $(date +%s) -lt $end ]; do\n"
    "  for f in $tree/*.bin $tree/sub/*.bin; do\n"
    "    i=$((i + 1))\n"
    "    truncate -s 0 $f\n"
    "    cat $seed > $f\n"
    "    head -c $(( (i % 9) * 70000 + 10 )) /dev/zero >> $f\n"
    "  done\n"
    "done\n"
    ": > $stop.ended\n";

std::atomic<long> g_reads{0};
BOOL WINAPI SometimesLockedReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (++g_reads % 2 == 0) {
    if (read) *read = 0;
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  return ReadFile(file, buffer, size, read, overlapped);
}

bool IsDocumentedAnswer(HRESULT hr) {
  return hr == S_OK || hr == VEXA_E_READ_FAULT || hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) ||
         hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

TEST_F(CheckTest, TreeChurnedByAnotherProcessNeverCrashesAScan) {
  TempFolder tree(CookiesFolder(), "vexa-churn");
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = (i % 2 ? "sub\\f" : "f") + std::to_string(i) + ".bin";
    files.push_back(tree.Write(name, kSeed + std::string(200000, '\0')));
  }
  TempFolder work;
  const std::string seed = work.Write("seed.com", kSeed);
  const std::string script = work.Write("churn.sh", kChurnScript);
  const std::string library = work.Write(
      "eicar.lib",
      library::LibraryWriter()
          .ByteRuns({{0, 0, std::vector<std::uint8_t>(kSeed.begin(), kSeed.end()), "Churn.Test"}})
          .Build()
          .bytes);
  ASSERT_EQ(kernel_->LoadLibraryFile(library.c_str()), S_OK);
  platform::ComPtr<IFileScan> scan;
  ASSERT_EQ(kernel_->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put())), S_OK);

  const std::string stop = work.Path() + "\\stop";
  ASSERT_TRUE(RunUnix("/bin/sh", {UnixPath(script), UnixPath(tree.Path()), UnixPath(seed), UnixPath(work.Path()) + "/stop"},
                      [&] { return ListedSize(stop + ".started") >= 0; }));
  const IatPatch locks(VexaDll::Shared().module(), "kernel32.dll", "ReadFile",
                       reinterpret_cast<const void*>(&SometimesLockedReadFile));
  ASSERT_TRUE(locks.Active());

  int found = 0, faults = 0, scans = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const int before = sink_.Completes();
    ASSERT_EQ(check_->StartCheck(VEXA_CHECK_COOKIES), S_OK);
    // The host scans the same files while the engine walks them, for a while.
    const DWORD start = GetTickCount();
    for (std::size_t i = 0; GetTickCount() - start < kHostScanMs; ++i) {
      const std::string& path = files[i % files.size()];
      long infected = -1;
      IReportItem* item = nullptr;
      const HRESULT hr = scan->ScanFile(path.c_str(), &infected, &item);
      EXPECT_TRUE(IsDocumentedAnswer(hr)) << path << " 0x" << std::hex << hr;
      if (hr != S_OK) EXPECT_TRUE(infected == 0 && item == nullptr) << path;
      if (item) item->Release();
      found += infected == 1;
      faults += hr == VEXA_E_READ_FAULT;
      ++scans;
    }
    ASSERT_TRUE(sink_.WaitForCompletes(before + 1, kCheckTimeout));
    ASSERT_TRUE(sink_.WaitForSendersToEnd(kCheckTimeout));
  }
  ASSERT_TRUE(RunUnix("/usr/bin/touch", {UnixPath(work.Path()) + "/stop"},
                      [&] { return ListedSize(stop + ".ended") >= 0; }));
  // Every walk announced every file it met, and the files that were whole
  // when read were found.
  EXPECT_GE(TextsUnder(sink_.Events(), EventKind::ScanFile, tree.Path()).size(), static_cast<std::size_t>(kRuns));
  EXPECT_GT(found, 0);
  std::printf("host scans: %d found, %d read faults of %d\n", found, faults, scans);
}

}  // namespace
}  // namespace vexa::test
