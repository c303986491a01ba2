// The startup steps within the full system check: the HKLM Run key that
// cannot be opened, stop requests, the runner's pauses, and the scanner
// the check pass is given.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "tests/checks/startup/startup_fixture.h"
#include "tests/support/iat_patch.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

HMODULE Engine() { return VexaDll::Shared().module(); }

// Looks the function up by name in the loaded module, not through the import entry that the tests
// patch, so a replacement can still reach the genuine function while its own patch is active.
template <typename Fn>
Fn Real(const char* dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}

// The HKLM Run key refuses read-and-write access, as for a user who may
// only read it.
LONG WINAPI DenyHklmRun(HKEY parent, LPCSTR path, DWORD options, REGSAM rights, PHKEY out) {
  // HKCU Run has the same subkey path, so the root has to be compared as well or the user's key
  // would be refused too. The path is matched without regard to case, and the refusal comes
  // whatever rights are asked for.
  if (parent == HKEY_LOCAL_MACHINE && path && lstrcmpiA(path, kRunPath) == 0) return ERROR_ACCESS_DENIED;
  return Real<decltype(&RegOpenKeyExA)>("advapi32.dll", "RegOpenKeyExA")(parent, path, options, rights, out);
}

// The strings are copied because the caller's pointers need only be valid during the call. The
// owner is kept just as whether a window was given.
struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type;
  bool owner;
};
std::mutex g_messagesLock;
std::vector<MessageBoxCall> g_messages;
// Answers IDOK at once, so no dialog waits for a user during the test. A null text or caption
// becomes "(null)", which keeps it apart from the empty caption expected below.
int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::lock_guard<std::mutex> lock(g_messagesLock);
  g_messages.push_back({text ? text : "(null)", caption ? caption : "(null)", type, owner != nullptr});
  return IDOK;
}

// All three keys name the same live program, so each key that is read yields one item. Two items
// out of three entries show that only the refused key was lost.
TEST_F(StartupCheckTest, HklmRunThatCannotBeOpenedTellsTheUserAndTheSnapshotGoesOn) {
  Run(WindowsFolder() + "\\FOO.EXE");
  runKeys_.Set(RunKey::HklmRun, "machine", "FOO.EXE");
  runKeys_.Set(RunKey::HklmRunServices, "service", "FOO.EXE");
  runKeys_.Set(RunKey::HkcuRun, "user", "FOO.EXE");
  IatPatch open(Engine(), "advapi32.dll", "RegOpenKeyExA", reinterpret_cast<const void*>(&DenyHklmRun));
  IatPatch box(Engine(), "user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&RecordMessageBox));
  // Without both patches the key would open normally or a real dialog could block the run, so the
  // test stops here if either failed.
  ASSERT_TRUE(open.Active() && box.Active());
  g_messages.clear();
  const std::vector<StartupEvent> events = RunStartupCheck();
  ASSERT_EQ(g_messages.size(), 1u);
  // 权限不够,无法对系统进行全面检查,请以管理员帐号登录
  EXPECT_EQ(g_messages[0].text,
            "\xC8\xA8\xCF\xDE\xB2\xBB\xB9\xBB,\xCE\xDE\xB7\xA8\xB6\xD4\xCF\xB5\xCD\xB3\xBD\xF8\xD0\xD0\xC8\xAB\xC3\xE6"
            "\xBC\xEC\xB2\xE9,\xC7\xEB\xD2\xD4\xB9\xDC\xC0\xED\xD4\xB1\xD5\xCA\xBA\xC5\xB5\xC7\xC2\xBC");
  EXPECT_EQ(g_messages[0].caption, "");
  EXPECT_EQ(g_messages[0].type, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(g_messages[0].owner);
  // The "machine" entry is absent, and the runservices item comes before the HKCU one.
  EXPECT_THAT(Items(events), ElementsAre(SuspiciousEntry(kHklm, kRunServicesPath, "service", "FOO.EXE"),
                                         SuspiciousEntry(kHkcu, kRunPath, "user", "FOO.EXE")));
}

TEST_F(StartupCheckTest, WithoutADisplayTheMessageReturnsAndTheCheckEnds) {
  char display[8];
  // The buffer can be tiny because only zero or nonzero matters: for a value longer than it holds,
  // the call returns the size needed, which is nonzero too.
  if (GetEnvironmentVariableA("DISPLAY", display, sizeof display) != 0) GTEST_SKIP() << "a display would show it";
  runKeys_.Set(RunKey::HkcuRun, "user", "FOO.EXE");
  IatPatch open(Engine(), "advapi32.dll", "RegOpenKeyExA", reinterpret_cast<const void*>(&DenyHklmRun));
  ASSERT_TRUE(open.Active());
  // Seven is the full set of startup locations: the snapshot's HKCU Run, two for win.ini, one for
  // system.ini and three for the Run keys. The refused key therefore cuts none of them short.
  EXPECT_EQ(Locations(RunStartupCheck()).size(), 7u);
}

// A stop asked for from inside an event of the worker takes effect at the
// runner's next stop test.
class StoppingSink : public StartupSink {
 public:
  // Set by the test thread and taken by the thread that delivers the event, hence atomic. It holds
  // no reference; the fixture's check_ keeps the object alive.
  std::atomic<ISystemCheck*> check{nullptr};
  std::string stopAt;
  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) override {
    // The event is recorded before the stop is asked for, so the location that triggers the stop
    // still appears in the list.
    const HRESULT result = StartupSink::OnCheckLocation(text);
    if (stopAt == text) {
      // The exchange leaves null behind, so StopCheck is called once even though a full run
      // reports the HKCU Run location twice.
      if (ISystemCheck* c = check.exchange(nullptr)) c->StopCheck();
    }
    return result;
  }
};

// The live program and its Run entry would give an item in a full run, so an empty item list shows
// that the checks were skipped.
TEST_F(StartupCheckTest, StopDuringTheSnapshotSkipsTheChecksAndStillCompletes) {
  Run(WindowsFolder() + "\\FOO.EXE");
  runKeys_.Set(RunKey::HkcuRun, "user", "FOO.EXE");
  StoppingSink sink;
  sink.stopAt = "HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run";
  sink.check = check_.get();
  kernel_->SetEventSink(&sink);
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_CONFIGURATION), S_OK);
  ASSERT_TRUE(sink.WaitForCompletes(1, 60000));
  // OnCheckComplete is itself called while the worker is running. The sink is a local object, so
  // the worker must have ended and the kernel must have let go of it before it goes out of scope.
  ASSERT_TRUE(sink.WaitForWorkerToEnd(60000));
  kernel_->SetEventSink(nullptr);
  const std::vector<StartupEvent> events = StartupEvents(sink.Events());
  EXPECT_THAT(Locations(events), ElementsAre("HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run"));
  EXPECT_THAT(Items(events), IsEmpty());
  EXPECT_EQ(sink.Events().back().kind, StartupEvent::CheckComplete);
}

TEST_F(StartupCheckTest, StopBeforeTheStartupStepsSkipsThemAll) {
  runKeys_.Set(RunKey::HkcuRun, "user", "FOO.EXE");
  StartupSink sink;
  kernel_->SetEventSink(&sink);
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_CONFIGURATION), S_OK);
  // No wait on the sink is needed after this, because the call returns only when the worker is
  // done.
  EXPECT_EQ(check_->StopCheck(), S_OK);  // waits for the worker
  kernel_->SetEventSink(nullptr);
  const std::vector<StartupEvent> events = sink.Events();
  // Calling back() on an empty vector is undefined, so this has to be an ASSERT.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, StartupEvent::CheckComplete);
  EXPECT_EQ(sink.Completes(), 1);
  // Step 1 may have run; the stop test before step 2 ends the program.
  EXPECT_THAT(StartupEvents(events), IsEmpty());
}

// The runner's pauses among the events: a "pause" mark for every 100 ms sleep.
std::mutex g_timelineLock;
// Points at the running test's local vector and is null at other times, when RecordSleep leaves no
// mark.
std::vector<std::string>* g_timeline = nullptr;
// The mark is made before sleeping, so it stands ahead of whatever follows the pause. The real
// Sleep still runs, which keeps the engine's timing as it is.
void WINAPI RecordSleep(DWORD ms) {
  if (ms == 100) {
    std::lock_guard<std::mutex> lock(g_timelineLock);
    if (g_timeline) g_timeline->push_back("pause");
  }
  Real<decltype(&Sleep)>("kernel32.dll", "Sleep")(ms);
}

// Writes locations into the same vector as the pause marks, so one list shows how the two
// interleave. It needs g_timeline to be set for as long as it receives events. The timeline lock
// is released before the base class takes its own.
class TimelineSink : public StartupSink {
 public:
  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) override {
    {
      std::lock_guard<std::mutex> lock(g_timelineLock);
      g_timeline->push_back(text);
    }
    return StartupSink::OnCheckLocation(text);
  }
};

TEST_F(StartupCheckTest, NinePausesInAFullRunOneBeforeTheSnapshotAndOneBeforeTheChecks) {
  std::vector<std::string> timeline;
  {
    std::lock_guard<std::mutex> lock(g_timelineLock);
    g_timeline = &timeline;
  }
  IatPatch sleep(Engine(), "kernel32.dll", "Sleep", reinterpret_cast<const void*>(&RecordSleep));
  ASSERT_TRUE(sleep.Active());
  TimelineSink sink;
  kernel_->SetEventSink(&sink);
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_CONFIGURATION), S_OK);
  ASSERT_TRUE(sink.WaitForCompletes(1, 60000));
  ASSERT_TRUE(sink.WaitForWorkerToEnd(60000));
  kernel_->SetEventSink(nullptr);
  {
    std::lock_guard<std::mutex> lock(g_timelineLock);
    // Cleared only after the worker has ended, and before the vector it points at is destroyed.
    g_timeline = nullptr;
  }
  EXPECT_EQ(std::count(timeline.begin(), timeline.end(), "pause"), 9);
  // Finds the first of the two HKCU Run locations, which is the snapshot's; the second belongs to
  // the last check.
  const auto snapshot = std::find(timeline.begin(), timeline.end(), "HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run");
  ASSERT_NE(snapshot, timeline.end());
  // Makes sure that there is an element before the snapshot for the next line to read.
  ASSERT_NE(snapshot, timeline.begin());
  EXPECT_EQ(*(snapshot - 1), "pause");
  const std::vector<std::string> rest(snapshot, timeline.end());
  // One pause falls in this part, so the other eight of the nine come before the snapshot's
  // location, the last of them directly before it.
  EXPECT_THAT(rest, ElementsAre("HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run", "pause", "Win.ini/Windows/Run",
                                "Win.ini/windows/load", "System.ini/Boot/Shell",
                                "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/Run",
                                "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/runservices",
                                "HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run"));
}

}  // namespace
}  // namespace vexa::test
