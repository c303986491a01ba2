// The process scan (check mode 1) through the real DLL over live helper
// processes: a module carrying the test signature is reported, each
// unknown module file is announced and scanned once per run, a known
// process contributes nothing, a second run scans the collected files
// again, and a stop ends the scan at the next file.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/library_writer.h"
#include "tests/checks/check_fixture.h"
#include "tests/support/helper_process.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

constexpr char kSignatureName[] = "Test.SignedModule";

std::string Lower(std::string s) {
  CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

std::vector<std::string> Texts(const std::vector<Event>& events, EventKind kind, const std::string& path) {
  std::vector<std::string> texts;
  for (const Event& e : events) {
    if (e.kind == kind && Lower(e.text) == Lower(path)) texts.push_back(e.text);
  }
  return texts;
}

class ProcessScanTest : public CheckTest {
 protected:
  void SetUp() override {
    CheckTest::SetUp();
    // The first 64 characters of the test text, anywhere in the first 3 KiB
    // of a small file.
    const std::string library = files_.Write(
        "modules.lib", library::LibraryWriter()
                           .FloatingPatterns({{1, library::PatternOf(std::string(kSignedModuleText, 64)),
                                               kSignatureName}})
                           .Build()
                           .bytes);
    ASSERT_EQ(kernel_->UnloadLibraries(), S_OK);
    ASSERT_EQ(kernel_->LoadLibraryFile(library.c_str()), S_OK);
    signedCopy_ = own_.Path() + "\\signed.dll";
    ASSERT_TRUE(CopyFileA(SignedModulePath().c_str(), signedCopy_.c_str(), TRUE));
  }

  TempFolder files_;
  TempFolder own_;
  std::string signedCopy_;
};

TEST_F(ProcessScanTest, ReportsTheSignedModuleOnceAndNothingOfAKnownProcess) {
  HelperProcess one(own_.Path() + "\\vexa-one.exe", {signedCopy_});
  // The same file reached through the native prefix: still one file.
  HelperProcess two(own_.Path() + "\\vexa-two.exe", {"\\??\\" + signedCopy_});
  // A known process: every module it has is known, the signed one too.
  const std::string knownCopy = own_.Path() + "\\signed-known.dll";
  ASSERT_TRUE(CopyFileA(SignedModulePath().c_str(), knownCopy.c_str(), TRUE));
  // (A system process name of its own: other test programs run beside this one.)
  HelperProcess known(SystemFolder() + "\\tftpd.exe", {knownCopy});
  ASSERT_TRUE(one.Running() && two.Running() && known.Running());

  RunToEnd(VEXA_CHECK_PROCESSES);
  const std::vector<Event> events = sink_.Events();
  EXPECT_EQ(Texts(events, EventKind::ScanFile, signedCopy_).size(), 1u);
  EXPECT_EQ(Texts(events, EventKind::ItemFound, signedCopy_).size(), 1u);
  EXPECT_EQ(Texts(events, EventKind::ScanFile, one.Path()).size(), 1u);
  EXPECT_TRUE(Texts(events, EventKind::ScanFile, knownCopy).empty());
  EXPECT_TRUE(Texts(events, EventKind::ScanFile, known.Path()).empty());
  // Every file once, and the item reported right after its announcement.
  std::vector<std::string> announced;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == EventKind::ScanFile) announced.push_back(Lower(events[i].text));
    if (events[i].kind == EventKind::ItemFound) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(Lower(events[i - 1].text), Lower(events[i].text));
    }
  }
  std::vector<std::string> distinct = announced;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(announced, distinct) << "not in ascending order";
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, EventKind::CheckComplete);
  EXPECT_EQ(sink_.Completes(), 1);
}

TEST_F(ProcessScanTest, ASecondRunScansTheCollectedFilesAgainAfterTheirProcessEnded) {
  {
    HelperProcess helper(own_.Path() + "\\vexa-short.exe", {signedCopy_});
    ASSERT_TRUE(helper.Running());
    RunToEnd(VEXA_CHECK_PROCESSES);
  }
  RunToEnd(VEXA_CHECK_PROCESSES);
  const std::vector<Event> events = sink_.Events();
  EXPECT_EQ(Texts(events, EventKind::ScanFile, signedCopy_).size(), 2u);
  EXPECT_EQ(Texts(events, EventKind::ItemFound, signedCopy_).size(), 2u);
  EXPECT_EQ(sink_.Completes(), 2);
}

TEST_F(ProcessScanTest, AStopEndsTheScanAtTheNextFile) {
  HelperProcess helper(own_.Path() + "\\vexa-stopped.exe", {signedCopy_});
  ASSERT_TRUE(helper.Running());
  std::string trigger;
  HRESULT stopResult = E_UNEXPECTED;
  sink_.afterScanFile = [&](const std::string& path) {
    if (!trigger.empty()) return;
    trigger = path;
    stopResult = check_->StopCheck();  // on the worker: signals without waiting
  };
  RunToEnd(VEXA_CHECK_PROCESSES);
  EXPECT_EQ(stopResult, S_OK);
  const std::vector<Event> events = sink_.Events();
  ASSERT_EQ(events.size(), 2u) << "the announced file is not scanned, nothing follows";
  EXPECT_EQ(events[0].kind, EventKind::ScanFile);
  EXPECT_EQ(events[1].kind, EventKind::CheckComplete);
}

// Toolhelp absent inside the engine: its lookup by name finds nothing.
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFn g_getProcAddress = nullptr;
FARPROC WINAPI WithoutToolhelp(HMODULE module, LPCSTR name) {
  if (reinterpret_cast<UINT_PTR>(name) > 0xFFFF && std::string(name) == "CreateToolhelp32Snapshot") return nullptr;
  return g_getProcAddress(module, name);
}

TEST_F(ProcessScanTest, ThePsapiEnumerationFindsTheSignedModuleToo) {
  IatPatch patch(VexaDll::Shared().module(), "KERNEL32.dll", "GetProcAddress",
                 reinterpret_cast<const void*>(&WithoutToolhelp));
  ASSERT_TRUE(patch.Active());
  g_getProcAddress = patch.Original<GetProcAddressFn>();
  HelperProcess helper(own_.Path() + "\\vexa-psapi.exe", {signedCopy_});
  ASSERT_TRUE(helper.Running());
  RunToEnd(VEXA_CHECK_PROCESSES);
  EXPECT_EQ(Texts(sink_.Events(), EventKind::ItemFound, signedCopy_).size(), 1u);
}

// The attributes of SeDebugPrivilege in this process's token; -1 when absent.
long DebugPrivilegeAttributes() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, &raw)) return -1;
  platform::UniqueKernelHandle token(raw);
  LUID luid;
  if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid)) return -1;
  PRIVILEGE_SET set = {1, PRIVILEGE_SET_ALL_NECESSARY, {{luid, 0}}};
  BOOL held = FALSE;
  if (!PrivilegeCheck(token.get(), &set, &held)) return -1;
  return held ? SE_PRIVILEGE_ENABLED : 0;
}

void EnableDebugPrivilege() {
  HANDLE raw = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &raw));
  platform::UniqueKernelHandle token(raw);
  TOKEN_PRIVILEGES privileges = {1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr));
}

TEST_F(ProcessScanTest, TheDebugPrivilegeIsDisabledAfterTheScan) {
  EnableDebugPrivilege();  // as the host had it
  ASSERT_EQ(DebugPrivilegeAttributes(), SE_PRIVILEGE_ENABLED);
  RunToEnd(VEXA_CHECK_PROCESSES);
  EXPECT_EQ(DebugPrivilegeAttributes(), 0);
  EnableDebugPrivilege();
  RunToEnd(VEXA_CHECK_CONFIGURATION);
  EXPECT_EQ(DebugPrivilegeAttributes(), 0);
}

}  // namespace
}  // namespace vexa::test
