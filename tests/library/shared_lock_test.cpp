// The reader-writer lock that keeps loads and unloads apart from scans.
#include "platform/shared_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/unique_handle.h"

namespace vexa::platform {
namespace {

// Runs `body` on a thread of its own; Done() waits for it up to `ms`.
class Thread {
 public:
  explicit Thread(std::function<void()> body) : body_(std::move(body)) {
    // The new thread may run the body before this constructor returns, so body_ has to be built
    // first, and the object must stay at its address.
    handle_.reset(CreateThread(nullptr, 0, &Thread::Run, this, 0, nullptr));
  }
  // The body uses this object and the test's locals, so the thread must end before they go. A lock
  // still held at this point would hang the test.
  ~Thread() { WaitForSingleObject(handle_.get(), INFINITE); }
  bool Done(DWORD ms) { return WaitForSingleObject(handle_.get(), ms) == WAIT_OBJECT_0; }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<Thread*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  UniqueKernelHandle handle_;
};

TEST(SharedLock, ReadersShareAndWritersWaitForThem) {
  SharedLock lock;
  lock.LockShared();
  {
    Thread reader([&] {
      SharedGuard g(lock);
    });
    EXPECT_TRUE(reader.Done(5000)) << "a second reader gets in beside the first";
  }
  Thread writer([&] { ExclusiveGuard g(lock); });
  EXPECT_FALSE(writer.Done(200)) << "the writer waits while a reader holds the lock";
  lock.UnlockShared();
  EXPECT_TRUE(writer.Done(5000));
}

TEST(SharedLock, AWriterWaitsForTheLastOfSeveralReaders) {
  SharedLock lock;
  lock.LockShared();
  // Both holds are taken on one thread, and each needs its own unlock before a writer gets in.
  lock.LockShared();
  Thread writer([&] { ExclusiveGuard g(lock); });
  EXPECT_FALSE(writer.Done(200));
  lock.UnlockShared();
  EXPECT_FALSE(writer.Done(200)) << "one reader is still inside";
  lock.UnlockShared();
  EXPECT_TRUE(writer.Done(5000));
  // The wake of that turn is used up: a second writer still waits for a reader.
  lock.LockShared();
  Thread second([&] { ExclusiveGuard g(lock); });
  EXPECT_FALSE(second.Done(200));
  lock.UnlockShared();
  EXPECT_TRUE(second.Done(5000));
}

TEST(SharedLock, AWriterHoldsReadersAndWritersOff) {
  SharedLock lock;
  lock.LockExclusive();
  Thread reader([&] { SharedGuard g(lock); });
  Thread writer([&] { ExclusiveGuard g(lock); });
  EXPECT_FALSE(reader.Done(200));
  // No further wait is needed: the writer has already had the reader's 200 ms to get in.
  EXPECT_FALSE(writer.Done(0));
  lock.UnlockExclusive();
  EXPECT_TRUE(reader.Done(5000));
  EXPECT_TRUE(writer.Done(5000));
}

TEST(SharedLock, NoReaderEverOverlapsAWriterUnderLoad) {
  SharedLock lock;
  std::atomic<int> readersIn{0}, writersIn{0}, violations{0}, rounds{0};
  const auto read = [&] {
    for (int i = 0; i < 3000; ++i) {
      SharedGuard g(lock);
      ++readersIn;
      // The counters change only inside the guards, so a reader seeing a nonzero writersIn has
      // overlapped a writer.
      if (writersIn != 0) ++violations;
      --readersIn;
      ++rounds;
    }
  };
  const auto write = [&] {
    for (int i = 0; i < 500; ++i) {
      ExclusiveGuard g(lock);
      if (++writersIn != 1 || readersIn != 0) ++violations;
      // Giving up the time slice while inside offers the other threads a chance to break in.
      Sleep(0);
      --writersIn;
    }
  };
  {
    // Leaving this scope destroys the threads, which waits for all six, so the totals below are
    // final: 4 readers of 3000 rounds make 12000.
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(std::make_unique<Thread>(read));
    for (int i = 0; i < 2; ++i) threads.push_back(std::make_unique<Thread>(write));
  }
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(rounds, 4 * 3000);
}

}  // namespace
}  // namespace vexa::platform
