// Process and module enumeration over live helper processes: the records of
// each process, the known-program marks by name and folder, the PSAPI
// backend with Toolhelp made absent, a process that refuses to be opened,
// and the debug privilege around an enumeration.
#include "platform/process_enumerator.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/psapi_enumerator.h"
#include "platform/toolhelp_enumerator.h"
#include "tests/support/helper_process.h"
#include "tests/support/iat_patch.h"
#include "tests/support/temp_folder.h"

namespace vexa::platform {
namespace {

std::string Lower(std::string s) {
  CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

std::string Folder(UINT (WINAPI* query)(LPSTR, UINT)) {
  char buffer[MAX_PATH] = {};
  query(buffer, MAX_PATH);
  return buffer;
}

struct Seen {
  ModuleRecord record;
  bool readable;  // the module's first bytes ("MZ") read through the record's handle during the callback
};

bool ReadsImageStart(const ModuleRecord& record) {
  char start[2] = {};
  SIZE_T read = 0;
  return record.process && ReadProcessMemory(record.process, reinterpret_cast<const void*>(record.base), start,
                                             sizeof start, &read) &&
         start[0] == 'M' && start[1] == 'Z';
}

class Recorder final : public IModuleCallback {
 public:
  bool OnModule(const ModuleRecord& record) override {
    seen.push_back({record, ReadsImageStart(record)});
    return true;
  }
  // What was seen of the process whose main executable is path, in walk order.
  std::vector<Seen> SeenOf(const std::string& path) const {
    std::vector<Seen> of;
    bool inside = false;
    for (const Seen& s : seen) {
      if (s.record.index == 0) inside = Lower(s.record.path) == Lower(path);
      if (inside) of.push_back(s);
    }
    return of;
  }
  std::vector<ModuleRecord> ProcessOf(const std::string& path) const {
    std::vector<ModuleRecord> records;
    for (const Seen& s : SeenOf(path)) records.push_back(s.record);
    return records;
  }
  // Every module of the process was read through its record's handle. Only
  // processes that live through the walk can be asked this: any other
  // process of the session may end between being listed and being read.
  void ExpectReadable(const std::string& path) const {
    for (const Seen& s : SeenOf(path)) EXPECT_TRUE(s.readable) << s.record.path;
  }
  std::vector<Seen> seen;
};

std::vector<Seen> Enumerate(Recorder& recorder) {
  ProcessEnumeratorOwner enumerator = CreateProcessEnumerator();
  EXPECT_TRUE(enumerator);
  if (!enumerator) return {};
  enumerator->SetCallback(&recorder);
  EXPECT_TRUE(enumerator->WalkProcesses());
  return recorder.seen;
}

// The indices run 0, 1, 2, ... and every module takes its process's mark.
::testing::AssertionResult WellFormed(const std::vector<ModuleRecord>& records, bool known) {
  if (records.empty()) return ::testing::AssertionFailure() << "no records";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ModuleRecord& r = records[i];
    if (r.index != static_cast<LONG>(i)) return ::testing::AssertionFailure() << r.path << " has index " << r.index;
    if (!r.processKnown != !known) return ::testing::AssertionFailure() << r.path << " process known " << r.processKnown;
    if (known && !r.moduleKnown) return ::testing::AssertionFailure() << r.path << " not known in a known process";
  }
  if (!records[0].moduleKnown != !known) return ::testing::AssertionFailure() << "main executable mark";
  return ::testing::AssertionSuccess();
}

const ModuleRecord* ModuleNamed(const std::vector<ModuleRecord>& records, const std::string& fileName) {
  for (const ModuleRecord& r : records) {
    if (r.index > 0 && Lower(r.fileName) == Lower(fileName)) return &r;
  }
  return nullptr;
}

class ProcessEnumeratorTest : public ::testing::Test {
 protected:
  test::TempFolder own_;
  const std::string system_ = Folder(GetSystemDirectoryA);
  const std::string windows_ = Folder(GetWindowsDirectoryA);
};

TEST_F(ProcessEnumeratorTest, LiveProcessesAreKnownByNameAndFolder) {
  test::HelperProcess inSystem(system_ + "\\ismserv.exe");
  test::HelperProcess elsewhere(own_.Path() + "\\ismserv.exe");  // a system name in another folder
  test::HelperProcess byName(own_.Folder("shell") + "\\explorer.exe");
  test::HelperProcess inWindows(windows_ + "\\vexa-unlisted.exe");
  ASSERT_TRUE(inSystem.Running() && elsewhere.Running() && byName.Running() && inWindows.Running());

  Recorder recorder;
  const std::vector<Seen> seen = Enumerate(recorder);
  struct Case {
    const test::HelperProcess& helper;
    bool known;
  } cases[] = {{inSystem, true}, {elsewhere, false}, {byName, true}, {inWindows, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helper.Path());
    const std::vector<ModuleRecord> records = recorder.ProcessOf(c.helper.Path());
    ASSERT_TRUE(WellFormed(records, c.known));
    EXPECT_EQ(records[0].processId, c.helper.Id());
    EXPECT_EQ(records[0].parentProcessId, GetCurrentProcessId());
    EXPECT_EQ(Lower(records[0].fileName), Lower(c.helper.Path().substr(c.helper.Path().rfind('\\') + 1)));
    // A system module of an unknown process is known by the table.
    const ModuleRecord* kernel = ModuleNamed(records, "kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_TRUE(kernel->moduleKnown);
    EXPECT_NE(kernel->base, 0u);
    EXPECT_NE(kernel->size, 0u);
    recorder.ExpectReadable(c.helper.Path());
  }
}

TEST_F(ProcessEnumeratorTest, UnknownModulesOfAnUnknownProcessStayUnknown) {
  // A module from a folder of its own.
  const std::string module = own_.Path() + "\\extra.dll";
  ASSERT_TRUE(CopyFileA(test::SignedModulePath().c_str(), module.c_str(), TRUE));
  test::HelperProcess helper(own_.Path() + "\\vexa-loader.exe", {module});
  ASSERT_TRUE(helper.Running());
  Recorder recorder;
  Enumerate(recorder);
  const std::vector<ModuleRecord> records = recorder.ProcessOf(helper.Path());
  ASSERT_TRUE(WellFormed(records, false));
  const ModuleRecord* extra = ModuleNamed(records, "extra.dll");
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(extra->moduleKnown);
  EXPECT_EQ(Lower(extra->path), Lower(module));
}

// The replaced functions, called through (the patched slot belongs to this
// program, whose own calls would come back here).
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using OpenProcessFn = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
GetProcAddressFn g_getProcAddress = nullptr;
OpenProcessFn g_openProcess = nullptr;

// Toolhelp absent: the enumerator asks KERNEL32 for it by name and gets nothing.
FARPROC WINAPI WithoutToolhelp(HMODULE module, LPCSTR name) {
  if (reinterpret_cast<UINT_PTR>(name) > 0xFFFF && std::string(name) == "CreateToolhelp32Snapshot") return nullptr;
  return g_getProcAddress(module, name);
}

TEST_F(ProcessEnumeratorTest, PsapiServesWhenToolhelpIsAbsent) {
  test::HelperProcess helper(own_.Path() + "\\vexa-psapi.exe");
  ASSERT_TRUE(helper.Running());
  test::IatPatch patch(GetModuleHandleA(nullptr), "KERNEL32.dll", "GetProcAddress",
                       reinterpret_cast<const void*>(&WithoutToolhelp));
  ASSERT_TRUE(patch.Active());
  g_getProcAddress = patch.Original<GetProcAddressFn>();
  {
    ProcessEnumeratorOwner enumerator = CreateProcessEnumerator();
    ASSERT_TRUE(enumerator);
    EXPECT_NE(dynamic_cast<CPsapiEnumerator*>(enumerator.get()), nullptr);
    // Loaded from the system folder, by its full path.
    char psapi[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(GetModuleHandleA("psapi.dll"), psapi, MAX_PATH), 0u);
    EXPECT_EQ(Lower(psapi), Lower(system_ + "\\psapi.dll"));
  }
  Recorder recorder;
  const std::vector<Seen> seen = Enumerate(recorder);
  const std::vector<ModuleRecord> records = recorder.ProcessOf(helper.Path());
  ASSERT_TRUE(WellFormed(records, false));
  for (const Seen& s : seen) {
    EXPECT_EQ(s.record.processId, 0u);
    EXPECT_EQ(s.record.parentProcessId, 0u);
  }
  EXPECT_NE(ModuleNamed(records, "kernel32.dll"), nullptr);
  recorder.ExpectReadable(helper.Path());
}

DWORD g_refusedId = 0;
HANDLE WINAPI RefusingOne(DWORD access, BOOL inherit, DWORD id) {
  if (id == g_refusedId) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return g_openProcess(access, inherit, id);
}

TEST_F(ProcessEnumeratorTest, AProcessThatRefusesTheOpenYieldsNothing) {
  test::HelperProcess refusing(own_.Path() + "\\vexa-refusing.exe");
  test::HelperProcess open(own_.Path() + "\\vexa-open.exe");
  ASSERT_TRUE(refusing.Running() && open.Running());
  g_refusedId = refusing.Id();
  test::IatPatch patch(GetModuleHandleA(nullptr), "KERNEL32.dll", "OpenProcess",
                       reinterpret_cast<const void*>(&RefusingOne));
  ASSERT_TRUE(patch.Active());
  g_openProcess = patch.Original<OpenProcessFn>();
  Recorder recorder;
  const std::vector<Seen> seen = Enumerate(recorder);
  for (const Seen& s : seen) EXPECT_NE(s.record.processId, refusing.Id());
  EXPECT_TRUE(WellFormed(recorder.ProcessOf(open.Path()), false));
}

// The attributes of SeDebugPrivilege in the process token; -1 when absent.
long DebugPrivilegeAttributes() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return -1;
  UniqueKernelHandle token(raw);
  LUID luid;
  if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid)) return -1;
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size)) return -1;
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID& l = privileges->Privileges[i].Luid;
    if (l.LowPart == luid.LowPart && l.HighPart == luid.HighPart) return privileges->Privileges[i].Attributes;
  }
  return -1;
}

TEST_F(ProcessEnumeratorTest, DebugPrivilegeIsHeldDuringAnEnumerationAndDisabledAfter) {
  ASSERT_EQ(PlatformId(), static_cast<DWORD>(kPlatformNt));
  ASSERT_GE(DebugPrivilegeAttributes(), 0) << "the token holds no SeDebugPrivilege";
  ASSERT_TRUE(SetDebugPrivilege(true));  // as a host might have done
  {
    ProcessEnumeratorOwner enumerator = CreateProcessEnumerator();
    ASSERT_TRUE(enumerator);
    EXPECT_TRUE(DebugPrivilegeAttributes() & SE_PRIVILEGE_ENABLED);
  }
  EXPECT_FALSE(DebugPrivilegeAttributes() & SE_PRIVILEGE_ENABLED);
}

// The 9x family: the main executable's record is made from its file (no
// process handle, base and size from its headers), and the module walk then
// reports it again from index 1. Run in a copy of this program that Wine
// starts with the win98 personality.
void Expect9xWalk(const test::TempFolder& own) {
  test::HelperProcess helper(own.Path() + "\\vexa-9x.exe");
  ASSERT_TRUE(helper.Running());
  Recorder recorder;
  Enumerate(recorder);
  const std::vector<ModuleRecord> records = recorder.ProcessOf(helper.Path());
  ASSERT_TRUE(WellFormed(records, false));
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[0].process, nullptr);
  EXPECT_EQ(records[0].base, 0x400000u);  // the helper's preferred image base
  EXPECT_GT(records[0].size, 0u);
  EXPECT_EQ(records[0].processId, helper.Id());
  EXPECT_EQ(Lower(records[1].path), Lower(helper.Path()));  // the executable again, now as a module
  EXPECT_EQ(records[1].base, records[0].base);
  EXPECT_NE(records[1].process, nullptr);
}

// Runs a copy of this program (and of the helper program beside it) from
// folder under name, with a test filter; its exit code, or -1.
long RunCopyOfThisProgram(const std::string& folder, const std::string& name, const std::string& filter) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string copy = folder + "\\" + name;
  if (!CopyFileA(self, copy.c_str(), TRUE)) return -1;
  CopyFileA(test::HelperProgramPath().c_str(), (folder + "\\vexa_helper.exe").c_str(), TRUE);
  std::string commandLine = "\"" + copy + "\" --gtest_filter=" + filter;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessA(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &child)) {
    return -1;
  }
  UniqueKernelHandle process(child.hProcess);
  UniqueKernelHandle thread(child.hThread);
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) return -1;
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  return static_cast<long>(code);
}

TEST_F(ProcessEnumeratorTest, The9xWalkReadsTheMainExecutableFromItsFile) {
  if (PlatformId() == kPlatform9x) {
    Expect9xWalk(own_);
    return;
  }
  // A copy of this program under a name that Wine gives the win98 personality.
  const std::string name = "vexa-walk9x-" + std::to_string(GetCurrentProcessId()) + ".exe";
  const std::string key = "Software\\Wine\\AppDefaults\\" + name;
  HKEY raw = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  {
    UniqueRegKey appDefaults(raw);
    ASSERT_EQ(RegSetValueExA(appDefaults.get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6),
              ERROR_SUCCESS);
  }
  const long code = RunCopyOfThisProgram(own_.Path(), name, "ProcessEnumeratorTest.The9xWalk*");
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  EXPECT_EQ(code, 0) << "the walk under the win98 personality failed (its output is above)";
}

TEST_F(ProcessEnumeratorTest, APsapiPlantedBesideTheProgramIsNeverLoaded) {
  // A bare "PSAPI.DLL" would be this file, found first in the program's
  // own folder; it exports none of the functions.
  ASSERT_TRUE(CopyFileA(test::SignedModulePath().c_str(), (own_.Path() + "\\PSAPI.DLL").c_str(), TRUE));
  EXPECT_EQ(RunCopyOfThisProgram(own_.Path(), "vexa-planted.exe", "ProcessEnumeratorTest.PsapiServes*"), 0)
      << "the PSAPI enumeration beside a planted PSAPI.DLL failed (its output is above)";
}

}  // namespace
}  // namespace vexa::platform
