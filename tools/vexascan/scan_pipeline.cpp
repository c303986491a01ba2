/*
 * Hands numbered batches to the threads that scan them and prints the finished ones in the order
 * they were pushed. Push queues a batch, Take hands it out, and Complete or Abandon must then
 * follow with the same number, because printing waits at the lowest number still out. One lock
 * guards the shared state; printing runs under it, so the print function must not call back into
 * the pipeline.
 */
#include "tools/vexascan/scan_pipeline.h"

#include "tools/vexascan/interrupt.h"

namespace vexa::vexascan {

namespace {

// SRW locks and condition variables wait in user mode (futexes under Wine):
// no round trip to the wineserver per file.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& lock_;
};

// How often a waiting walk looks for Ctrl+C.
constexpr DWORD kInterruptPollMs = 50;

}  // namespace

ScanPipeline::ScanPipeline(std::size_t window, std::function<void(const ScanEntry&)> print)
    : print_(std::move(print)), window_(window < 1 ? 1 : window) {}

bool ScanPipeline::Push(ScanBatch batch) {
  ExclusiveLock hold(lock_);
  // Bounds the batches pushed but not yet printed. With a window of 4 and batch 3 next to print, 3
  // to 6 may be out; the next push finds 7 - 3 = 4 and waits.
  while (!stopped_ && next_number_ - next_print_ >= window_) {
    if (InterruptRequested()) StopLocked();
    else SleepConditionVariableSRW(&room_, &lock_, kInterruptPollMs, 0);
  }
  if (!stopped_ && InterruptRequested()) StopLocked();
  if (stopped_) return false;
  queue_.emplace_back(next_number_++, std::move(batch));
  WakeConditionVariable(&work_);
  return true;
}

void ScanPipeline::Close() {
  ExclusiveLock hold(lock_);
  closed_ = true;
  WakeAllConditionVariable(&work_);
}

void ScanPipeline::Stop() {
  ExclusiveLock hold(lock_);
  StopLocked();
}

bool ScanPipeline::Stopping() {
  ExclusiveLock hold(lock_);
  if (!stopped_ && InterruptRequested()) StopLocked();
  return stopped_;
}

void ScanPipeline::StopLocked() {
  stopped_ = true;
  // An empty result stands in for a batch nobody took, so printing steps over its number. Batches
  // already taken still print when they are completed.
  for (auto& queued : queue_) finished_.emplace(queued.first, std::nullopt);
  queue_.clear();
  PrintDueLocked();
  WakeAllConditionVariable(&work_);
  WakeAllConditionVariable(&room_);
}

bool ScanPipeline::Take(std::uint64_t& number, ScanBatch& batch) {
  ExclusiveLock hold(lock_);
  while (queue_.empty() && !closed_ && !stopped_) SleepConditionVariableSRW(&work_, &lock_, INFINITE, 0);
  // Close alone does not end the taking: batches still queued are handed out first.
  if (queue_.empty()) return false;
  number = queue_.front().first;
  batch = std::move(queue_.front().second);
  queue_.pop_front();
  return true;
}

void ScanPipeline::Complete(std::uint64_t number, ScanBatch batch) {
  ExclusiveLock hold(lock_);
  finished_.emplace(number, std::move(batch));
  PrintDueLocked();
}

void ScanPipeline::Abandon(std::uint64_t number) {
  ExclusiveLock hold(lock_);
  finished_.emplace(number, std::nullopt);
  PrintDueLocked();
}

void ScanPipeline::PrintDueLocked() {
  bool printed = false;
  for (auto due = finished_.find(next_print_); due != finished_.end(); due = finished_.find(next_print_)) {
    if (due->second)
      for (const ScanEntry& entry : *due->second) print_(entry);
    finished_.erase(due);
    ++next_print_;
    printed = true;
  }
  if (printed) WakeAllConditionVariable(&room_);
}

}  // namespace vexa::vexascan
