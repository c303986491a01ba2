// The check runner's protocol through the real DLL: starting and stopping,
// the stop reaching every level of a walk, the sink slot, the engine's
// lifetime, and many hosts' threads at once.
#include <atomic>
#include <optional>
#include <thread>

#include "tests/checks/check_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

// A chain of folders, each holding a few files and the next folder.
constexpr int kDepth = 10;
// More than one, so that a stop at the first file announced in the deepest folder leaves three
// more there that must stay unannounced.
constexpr int kFilesPerLevel = 4;

// Fills level1, level1\level2 and so on down to level10 with four files each, 40 in all, and
// returns the full path of the last folder.
std::string DeepTree(const TempFolder& tree) {
  std::string relative;
  for (int level = 1; level <= kDepth; ++level) {
    relative += (level > 1 ? "\\level" : "level") + std::to_string(level);
    for (int i = 0; i < kFilesPerLevel; ++i) tree.File(relative + "\\file" + std::to_string(i) + ".bin");
  }
  return tree.Path() + "\\" + relative;  // the deepest folder
}

std::size_t ScanFilesAfter(const std::vector<Event>& events, const std::string& path) {
  std::size_t count = 0;
  bool seen = false;
  for (const Event& e : events) {
    // Counting comes before the path is recognised, so the announcement of path itself is not
    // counted: for a, b, c and path a the result is 2.
    if (seen && e.kind == EventKind::ScanFile) ++count;
    if (e.kind == EventKind::ScanFile && e.text == path) seen = true;
  }
  EXPECT_TRUE(seen) << path << " was never announced";
  return count;
}

// Mode 0 completes without any work, so this exercises only the change between running and idle.
// An ended check must count as not running, without a StopCheck to clear it away.
TEST_F(CheckTest, StopCheckFailsWhenNoCheckRunsAndAFinishedCheckRestartsAtOnce) {
  EXPECT_EQ(check_->StopCheck(), E_FAIL);
  RunToEnd(0);
  EXPECT_EQ(check_->StopCheck(), E_FAIL);
  RunToEnd(0);
  EXPECT_EQ(sink_.Completes(), 2);
  EXPECT_EQ(check_->StopCheck(), E_FAIL);
}

TEST_F(CheckTest, ModesWithNothingToRunOnlyComplete) {
  for (long mode : {0L, 5L, -1L, 0x7FFFFFFFL}) {
    SCOPED_TRACE(mode);
    RecordingSink sink;
    kernel_->SetEventSink(&sink);
    const int before = sink.Completes();
    ASSERT_EQ(check_->StartCheck(mode), S_OK);
    ASSERT_TRUE(sink.WaitForCompletes(before + 1, kCheckTimeout));
    // Once the worker has ended no further event can arrive, which makes the exact count below
    // meaningful.
    ASSERT_TRUE(sink.WaitForSendersToEnd(kCheckTimeout));
    ASSERT_EQ(sink.Events().size(), 1u);
    EXPECT_EQ(sink.Events()[0].kind, EventKind::CheckComplete);
  }
}

TEST_F(CheckTest, StopFromInsideAnEventEndsEveryLevelOfTheWalk) {
  TempFolder tree(CookiesFolder(), "vexa-deep");
  const std::string deepest = DeepTree(tree);
  std::string trigger;
  HRESULT stopResult = E_UNEXPECTED;
  sink_.afterScanFile = [&](const std::string& path) {
    // Only the first file of the deepest folder triggers the stop. By then the walk is ten folders
    // deep, and every one of those levels has to notice it.
    if (trigger.empty() && FolderOf(path) == deepest) {
      trigger = path;
      stopResult = check_->StopCheck();  // on the worker: signals without waiting for itself
    }
  };
  RunToEnd(VEXA_CHECK_COOKIES);
  EXPECT_EQ(stopResult, S_OK);
  EXPECT_EQ(ScanFilesAfter(sink_.Events(), trigger), 0u);
  EXPECT_EQ(sink_.Completes(), 1);
  EXPECT_EQ(check_->StopCheck(), E_FAIL);
}

// A window procedure gets no pointer to the test's locals, so the event is passed through a global
// that each round sets anew.
HANDLE g_released = nullptr;

LRESULT CALLBACK ReleasingWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // This runs only when the thread that created the window dispatches its messages, which is what
  // the test wants to prove.
  if (message == WM_APP) SetEvent(g_released);
  return DefWindowProcA(window, message, w, l);
}

// Takes the place of the import, so it must keep the exact signature and calling convention. Like
// the real function it sets the last error when it fails.
BOOL WINAPI FailingDuplicateHandle(HANDLE, HANDLE, HANDLE, HANDLE*, DWORD, BOOL, DWORD) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

// The last error set here is the one that StartCheck is expected to return as an HRESULT.
HANDLE WINAPI FailingCreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE, void*, DWORD, DWORD*) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// StopCheck keeps the calling thread's messages flowing: the worker here
// waits for a message that only StopCheck's own dispatching delivers. Also
// when StopCheck cannot get a handle of its own to wait on.
TEST_F(CheckTest, StopCheckDispatchesMessagesWhileItWaits) {
  TempFolder tree(CookiesFolder(), "vexa-deep");
  const std::string deepest = DeepTree(tree);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ReleasingWindowProc;
  windowClass.lpszClassName = "VexaStopCheckTest";
  RegisterClassA(&windowClass);
  // A message-only window belongs to the test's thread. Messages posted to it from the worker stay
  // queued until this thread dispatches them.
  HWND window = CreateWindowA("VexaStopCheckTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);

  for (bool duplicateFails : {false, true}) {
    SCOPED_TRACE(duplicateFails ? "no handle to wait on" : "waiting on the thread");
    // Optional, so that the patch lasts for one round only. It changes the imports of the DLL
    // alone, and the sink's own DuplicateHandle call keeps working.
    std::optional<IatPatch> patch;
    if (duplicateFails) {
      patch.emplace(VexaDll::Shared().module(), "KERNEL32.dll", "DuplicateHandle",
                    reinterpret_cast<const void*>(&FailingDuplicateHandle));
      ASSERT_TRUE(patch->Active());
    }
    RecordingSink sink;
    kernel_->SetEventSink(&sink);
    platform::UniqueKernelHandle reached(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    platform::UniqueKernelHandle released(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_released = released.get();
    std::string trigger;
    bool releasedByDispatch = false;
    sink.afterScanFile = [&](const std::string& path) {
      if (!trigger.empty() || FolderOf(path) != deepest) return;
      trigger = path;
      // The message is posted before reached is signalled, so it is already in the queue when the
      // main thread goes on to StopCheck.
      PostMessageA(window, WM_APP, 0, 0);
      SetEvent(reached.get());
      // The limit keeps a StopCheck that dispatches nothing from hanging the test: the worker then
      // goes on and the flag stays false.
      releasedByDispatch = WaitForSingleObject(released.get(), 20000) == WAIT_OBJECT_0;
    };
    ASSERT_EQ(check_->StartCheck(VEXA_CHECK_COOKIES), S_OK);
    // This plain wait dispatches no messages, so the posted one is still there for StopCheck to
    // deliver.
    ASSERT_EQ(WaitForSingleObject(reached.get(), kCheckTimeout), WAIT_OBJECT_0);
    EXPECT_EQ(check_->StopCheck(), S_OK);
    // The worker writes this flag. Reading it here relies on StopCheck returning only after the
    // worker's callback is over.
    EXPECT_TRUE(releasedByDispatch);
    EXPECT_EQ(sink.Completes(), 1) << "StopCheck returned before the worker reported its end";
    EXPECT_EQ(ScanFilesAfter(sink.Events(), trigger), 0u);
    EXPECT_EQ(check_->StopCheck(), E_FAIL);
    ASSERT_TRUE(sink.WaitForSendersToEnd(kCheckTimeout));
  }
  kernel_->SetEventSink(&sink_);
  // The window has to go first, because a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(window);
  UnregisterClassA("VexaStopCheckTest", nullptr);
}

TEST_F(CheckTest, AWorkerThatCannotBeCreatedStartsNothing) {
  {
    // The inner block ends the patch before RunToEnd, which needs a real thread again.
    IatPatch patch(VexaDll::Shared().module(), "KERNEL32.dll", "CreateThread",
                   reinterpret_cast<const void*>(&FailingCreateThread));
    ASSERT_TRUE(patch.Active());
    EXPECT_EQ(check_->StartCheck(0), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY))
        << "a start without a worker must not report success";
    EXPECT_EQ(check_->StopCheck(), E_FAIL);
  }
  RunToEnd(0);
  EXPECT_EQ(sink_.Completes(), 1) << "the failed start reported an end";
}

TEST_F(CheckTest, StartDuringACheckEndsTheFirstBeforeTheSecondBegins) {
  TempFolder tree(CookiesFolder(), "vexa-second");
  tree.File("a.txt");
  tree.File("b\\c.txt");
  const std::string windows = WindowsFolder();
  // Nothing waits between the two starts, so the second normally meets a running check. Events
  // below the Windows folder tell the first check from the second, which walks the cookies.
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_FILE_SYSTEM), S_OK);
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_COOKIES), S_OK);
  ASSERT_TRUE(sink_.WaitForCompletes(2, kCheckTimeout));
  ASSERT_TRUE(sink_.WaitForSendersToEnd(kCheckTimeout));

  const std::vector<Event> events = sink_.Events();
  std::size_t firstComplete = SIZE_MAX;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Until the first end is seen, firstComplete is SIZE_MAX, so a Windows path passes and a
    // cookie path fails. With the events W, complete, T, T, complete it becomes 1, and both T at 2
    // and 3 pass. The end events have an empty text and fall under neither folder.
    if (events[i].kind == EventKind::CheckComplete && firstComplete == SIZE_MAX) firstComplete = i;
    if (IsUnder(events[i].text, windows)) {
      EXPECT_LT(i, firstComplete) << events[i].text;
    }
    if (IsUnder(events[i].text, tree.Path())) {
      EXPECT_GT(i, firstComplete) << events[i].text;
    }
  }
  EXPECT_EQ(TextsUnder(events, EventKind::ScanFile, tree.Path()).size(), 2u);
  EXPECT_EQ(sink_.Completes(), 2);
}

TEST_F(CheckTest, ClearingTheSinkSilencesTheRestOfTheCheck) {
  TempFolder tree(CookiesFolder(), "vexa-silent");
  for (const char* name : {"a.txt", "b.txt", "c\\d.txt", "c\\e.txt"}) tree.File(name);
  // Clears the slot from inside the first event, on the worker. Three of the four files are still
  // to come, and neither they nor the end may reach the sink.
  sink_.afterScanFile = [&](const std::string&) { kernel_->SetEventSink(nullptr); };
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_COOKIES), S_OK);
  // The sink learns of the worker's thread with the first event.
  for (int i = 0; i < 600 && sink_.Events().empty(); ++i) Sleep(100);
  // No end event will arrive to wait for, so the thread itself is waited for, through the handle
  // the sink took with the first event.
  ASSERT_TRUE(sink_.WaitForSendersToEnd(kCheckTimeout));
  ASSERT_EQ(sink_.Events().size(), 1u);
  EXPECT_EQ(sink_.Events()[0].kind, EventKind::ScanFile);
  EXPECT_EQ(check_->StopCheck(), E_FAIL) << "the check ran to its end by itself";
}

// Items hold module locks, so the DLL may unload only when none is alive.
TEST_F(CheckTest, ItemsLiveOnlyAsLongAsTheHostHoldsThem) {
  TempFolder tree(CookiesFolder(), "vexa-items");
  tree.File("Cookies\\user@doubleclick[1].txt");
  tree.File("Cookies\\user@valueclick[1].txt");
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "host keeps the items" : "host keeps nothing");
    RecordingSink sink;
    sink.keepItems = keep;
    {
      auto kernel = VexaDll::Shared().NewKernel();
      platform::ComPtr<ISystemCheck> check;
      ASSERT_EQ(kernel->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(check.put())), S_OK);
      kernel->SetEventSink(&sink);
      ASSERT_EQ(check->StartCheck(VEXA_CHECK_COOKIES), S_OK);
      ASSERT_TRUE(sink.WaitForCompletes(1, kCheckTimeout));
      kernel->SetEventSink(nullptr);
    }
    // Without two items found, the S_FALSE expected for kept items would have no cause.
    ASSERT_EQ(TextsUnder(sink.Events(), EventKind::ItemFound, tree.Path()).size(), 2u);
    // The fixture's own engine would keep the DLL loaded as well. In the second round both
    // pointers are already empty.
    check_ = {};
    kernel_ = {};
    EXPECT_EQ(VexaDll::Shared().CanUnloadNow(), keep ? S_FALSE : S_OK);
    sink.ReleaseKeptItems();
    EXPECT_EQ(VexaDll::Shared().CanUnloadNow(), S_OK);
  }
}

TEST_F(CheckTest, ReleasingTheEngineDuringACheckStopsAndJoinsTheWorker) {
  platform::UniqueKernelHandle running(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  sink_.afterScanFile = [&](const std::string&) { SetEvent(running.get()); };
  ASSERT_EQ(check_->StartCheck(VEXA_CHECK_FILE_SYSTEM), S_OK);
  // The worker has to be in the middle of its walk before the engine goes, otherwise the release
  // might meet a check that has not begun.
  ASSERT_EQ(WaitForSingleObject(running.get(), kCheckTimeout), WAIT_OBJECT_0);
  check_ = {};
  kernel_ = {};  // the last reference
  // A check cut short by the release still reports its end, exactly once.
  EXPECT_EQ(sink_.Completes(), 1);
  // A timeout of zero only asks: the thread must have ended before the last release returned.
  EXPECT_TRUE(sink_.WaitForSendersToEnd(0)) << "the worker still runs after the engine is gone";
  EXPECT_EQ(VexaDll::Shared().CanUnloadNow(), S_OK);
}

TEST_F(CheckTest, ManyThreadsStartingAndStoppingLeaveNothingBehind) {
  TempFolder tree(CookiesFolder(), "vexa-stress");
  tree.File("a.txt");
  const std::string scanned = tree.File("b\\c.txt");
  RunToEnd(VEXA_CHECK_COOKIES);  // what a first check loads stays loaded
  RunToEnd(VEXA_CHECK_FILE_SYSTEM);
  {
    // Contended critical sections of the process-wide library lock get their
    // wait object once, on first contention: let that happen before counting.
    platform::ComPtr<IFileScan> warmScan;
    ASSERT_EQ(kernel_->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(warmScan.put())), S_OK);
    std::vector<std::thread> scanners;
    for (int t = 0; t < 4; ++t) {
      scanners.emplace_back([&] {
        for (int round = 0; round < 25; ++round) {
          long infected = -1;
          warmScan->ScanFile(scanned.c_str(), &infected, nullptr);
        }
      });
    }
    for (std::thread& scanner : scanners) scanner.join();
  }
  // The first wait of this thread for messages (a StopCheck that has to
  // wait for a long step) gives it a message queue that stays.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  check_ = {};
  kernel_ = {};  // the ended check's handles go with it
  // A StopCheck that has to wait does so on this thread's message queue,
  // which the platform makes (with a handle) on first use: make it now.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  // The baseline is taken with no engine alive, and the same state is restored before the counts
  // are compared. The two warm-up checks are already among the completes.
  const int warmUpCompletes = sink_.Completes();
  const std::size_t sendersBefore = sink_.SenderCount();
  const std::size_t handlesBefore = ProcessHandleCount();
  const std::size_t threadsBefore = ProcessThreadCount();
  ASSERT_GT(handlesBefore, 0u) << "the system handle table cannot be read";

  kernel_ = VexaDll::Shared().NewKernel();
  ASSERT_EQ(kernel_->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(check_.put())), S_OK);
  kernel_->SetEventSink(&sink_);
  platform::ComPtr<IFileScan> scan;
  ASSERT_EQ(kernel_->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put())), S_OK);
  // Counts the starts that succeeded, over all threads. Each of them owes exactly one end event,
  // whether it was stopped, replaced or ran through.
  std::atomic<int> started{0};
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; ++t) {
    hosts.emplace_back([&, t] {
      for (int round = 0; round < 25; ++round) {
        // Shifts the modes between the threads. Thread 0 begins with file system, cookies,
        // nothing; thread 1 with nothing, cookies, file system, so different checks compete for
        // the one engine.
        const long mode = (round + t) % 3 == 0 ? VEXA_CHECK_FILE_SYSTEM : (round % 2 ? VEXA_CHECK_COOKIES : 0);
        const HRESULT hr = check_->StartCheck(mode);
        if (hr == S_OK) ++started;
        // E_PENDING is a legitimate refusal while other threads start and stop. Such a start is
        // not counted and owes no end event.
        EXPECT_TRUE(hr == S_OK || hr == E_PENDING) << std::hex << hr;
        long infected = -1;
        EXPECT_EQ(scan->ScanFile(scanned.c_str(), &infected, nullptr), S_OK);
        // Rounds 1, 4, 7 and so on leave their check running, so that a later start can meet it.
        if (round % 3 != 1) {
          const HRESULT stop = check_->StopCheck();
          EXPECT_TRUE(stop == S_OK || stop == E_FAIL) << std::hex << stop;
        }
      }
    });
  }
  for (std::thread& host : hosts) host.join();
  // Ends whatever the last rounds left running. The result is ignored because the check may have
  // ended by itself.
  check_->StopCheck();
  ASSERT_TRUE(sink_.WaitForCompletes(warmUpCompletes + started, kCheckTimeout));
  ASSERT_TRUE(sink_.WaitForSendersToEnd(kCheckTimeout));
  scan = {};
  check_ = {};
  kernel_ = {};
  EXPECT_EQ(sink_.Completes(), warmUpCompletes + started.load());
  // If three new threads sent events, for example, exactly three more handles than before are
  // allowed.
  EXPECT_GT(started.load(), 0);
  // The sink holds one handle of its own per thread that sent it an event.
  EXPECT_EQ(ProcessHandleCount(), handlesBefore + (sink_.SenderCount() - sendersBefore));
  EXPECT_EQ(ProcessThreadCount(), threadsBefore);
}

}  // namespace
}  // namespace vexa::test
