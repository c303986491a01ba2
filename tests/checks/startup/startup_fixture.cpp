/*
 * Supplies the startup tests with a scan kernel, helper programs, files on disk and the items they
 * expect. SetUp creates a fresh kernel for each test and connects the sink, RunStartupCheck drives
 * one check to its end, and TearDown undoes both. The expected items are plain property maps, so a
 * test compares a whole report at once and notices an extra or missing property.
 */
#include "tests/checks/startup/startup_fixture.h"

#include "tests/support/vexa_dll.h"

namespace vexa::test {

namespace {

constexpr DWORD kCheckTimeout = 60000;

// The search starts at 3 to skip the drive root: for C:\tools\lower\Bar.EXE it makes C:\tools,
// then C:\tools\lower, and leaves the file name alone. A folder that already exists makes the call
// fail, which is harmless.
void MakeFoldersOf(const std::string& path) {
  for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
}

}  // namespace

// The texts are spelled out as GBK bytes, so the comparison does not depend on the encoding of the
// source file.
const char kInfectedRunTargetText[] =
    "\xD7\xD4\xB6\xAF\xD4\xCB\xD0\xD0\xB5\xC4\xC4\xBE\xC2\xED\xB3\xCC\xD0\xF2!";  // 自动运行的木马程序!
const char kSuspiciousRunEntryText[] =
    "\xBF\xC9\xD2\xC9\xB5\xC4\xD7\xD4\xB6\xAF\xD4\xCB\xD0\xD0\xB3\xCC\xD0\xF2!";  // 可疑的自动运行程序!
const char kWinIniChangedText[] = "Win.ini\xB1\xBB\xD0\xDE\xB8\xC4";                  // Win.ini被修改
const char kSystemIniChangedText[] = "System.ini\xB1\xBB\xD0\xDE\xB8\xC4";            // System.ini被修改

const char kRunPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunServicesPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runservices";

Properties SuspiciousEntry(const char* root, const char* key, const std::string& name, const std::string& value) {
  return {{"Type", "0"},       {"SubType", "8"}, {"TrojanName", ""},  {"Description", kSuspiciousRunEntryText},
          {"Key", key},        {"Root", root},   {"ValueName", name}, {"Value", value}};
}

// The key is fixed to the Run path, since targets of RunServices are not scanned.
Properties InfectedTarget(const char* root, const std::string& name, const std::string& value) {
  return {{"Type", "0"},      {"SubType", "8"}, {"TrojanName", ""},  {"Description", kInfectedRunTargetText},
          {"Key", kRunPath},  {"Root", root},   {"ValueName", name}, {"Value", value}};
}

Properties WinIniEntry(const char* entry, const std::string& oldValue) {
  return {{"Type", "2"},          {"IniFileName", "C:\\WINDOWS\\win.ini"}, {"SecName", "windows"},
          {"ValueName", entry},   {"OldValue", oldValue},                  {"NewValue", ""},
          {"Description", kWinIniChangedText}};
}

Properties SystemIniShell(const std::string& oldValue) {
  return {{"Type", "2"},          {"IniFileName", "system.ini"}, {"SecName", "boot"},
          {"ValueName", "shell"}, {"OldValue", oldValue},        {"NewValue", "Explorer.exe"},
          {"Description", kSystemIniChangedText}};
}

std::string EicarBytes() { return "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"; }

// The library is loaded once, through a kernel that is then released. The kernels made in SetUp
// load none themselves, so the infected-target tests depend on this step.
void StartupCheckTest::SetUpTestSuite() {
  platform::ComPtr<IScanKernel> kernel = VexaDll::Shared().NewKernel();
  ASSERT_TRUE(kernel);
  const std::string library = ProgramFolder() + "\\trojan.lib";
  ASSERT_EQ(kernel->LoadLibraryFile(library.c_str()), S_OK) << library;
}

void StartupCheckTest::SetUp() {
  kernel_ = VexaDll::Shared().NewKernel();
  ASSERT_TRUE(kernel_);
  ASSERT_EQ(kernel_->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(check_.put())), S_OK);
  kernel_->SetEventSink(&sink_);
}

// GoogleTest calls this even after a failed assertion in SetUp, so kernel_ may be null. The sink
// is detached before the kernel is let go.
void StartupCheckTest::TearDown() {
  if (kernel_) kernel_->SetEventSink(nullptr);
  check_ = {};
  kernel_ = {};
  programs_.clear();
  for (const std::string& file : files_) DeleteFileA(file.c_str());
}

std::vector<StartupEvent> StartupCheckTest::RunStartupCheck() {
  sink_.ClearEvents();
  // The count is taken before the start, so a check that completes at once is not missed. The
  // events are read only after the worker has ended too, when no more can arrive.
  const int before = sink_.Completes();
  EXPECT_EQ(check_->StartCheck(VEXA_CHECK_CONFIGURATION), S_OK);
  EXPECT_TRUE(sink_.WaitForCompletes(before + 1, kCheckTimeout));
  EXPECT_TRUE(sink_.WaitForWorkerToEnd(kCheckTimeout));
  return StartupEvents(sink_.Events());
}

// The path is used in the case given, which matters because matching is case-sensitive on the
// program's side.
void StartupCheckTest::Run(const std::string& path) {
  MakeFoldersOf(path);
  programs_.push_back(std::make_unique<HelperProcess>(path));
  ASSERT_TRUE(programs_.back()->Running()) << path;
}

void StartupCheckTest::WriteFile(const std::string& path, const std::string& bytes) {
  MakeFoldersOf(path);
  ASSERT_TRUE(WriteFileText(path, bytes)) << path;
  // Remembered so that TearDown deletes the file; the folders made for it stay.
  files_.push_back(path);
}

}  // namespace vexa::test
