/*
 * Numbers the walk's batches, hands them to lanes and prints them in number order, whatever order
 * they come back in. One lock guards all state, and the methods ending in Locked need it held by
 * their caller. Lanes sleep on work_, a walk that is too far ahead on room_. Each number taken
 * must come back once through Complete or Abandon, or printing halts at it and Push runs out of
 * room.
 */
#include "tools/host/scan_pipeline.h"

#include "tools/host/interrupt.h"
#include "tools/host/exclusive_lock.h"

namespace vexa::host {

namespace {

// How often a waiting walk looks for Ctrl+C.
constexpr DWORD kInterruptPollMs = 50;

}  // namespace

// A window of 0 would leave Push waiting with nothing out, so it becomes 1.
ScanPipeline::ScanPipeline(std::size_t window, std::function<void(const ScanEntry&)> print)
    : print_(std::move(print)), window_(window < 1 ? 1 : window) {}

bool ScanPipeline::Push(ScanBatch batch) {
  ExclusiveLock hold(lock_);
  // With a window of 3, next_number_ 5 and next_print_ 2, the walk waits until batch 2 is printed.
  // The wait is timed so that an interrupt is noticed even when nothing signals room_.
  while (!stopped_ && next_number_ - next_print_ >= window_) {
    if (InterruptRequested()) StopLocked();
    else SleepConditionVariableSRW(&room_, &lock_, kInterruptPollMs, 0);
  }
  // With room at once the loop never ran, so the interrupt is checked here too.
  if (!stopped_ && InterruptRequested()) StopLocked();
  if (stopped_) return false;
  queue_.emplace_back(next_number_++, std::move(batch));
  WakeAllConditionVariable(&work_);  // scanning and listing lanes wait alike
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
  // Dropped batches still need their numbers filed as empty, or batches taken later in the order
  // would never be printed. A repeated call finds the queue empty.
  for (auto& queued : queue_) finished_.emplace(queued.first, std::nullopt);
  queue_.clear();
  listings_.clear();
  PrintDueLocked();
  WakeAllConditionVariable(&work_);
  WakeAllConditionVariable(&room_);
}

void ScanPipeline::PushListing(std::wstring folder, std::uint32_t budget, bool urgent) {
  ExclusiveLock hold(lock_);
  if (stopped_) return;
  if (urgent) listings_.emplace_front(std::move(folder), budget);
  else listings_.emplace_back(std::move(folder), budget);
  WakeAllConditionVariable(&work_);
}

bool ScanPipeline::Take(LaneWork& work, bool can_scan, bool can_list, bool wait) {
  ExclusiveLock hold(lock_);
  // Closing does not discard work: a lane gets false only once nothing it can do is left.
  const auto has_work = [&] { return (can_scan && !queue_.empty()) || (can_list && !listings_.empty()); };
  while (wait && !has_work() && !closed_ && !stopped_) SleepConditionVariableSRW(&work_, &lock_, INFINITE, 0);
  if (can_list && !listings_.empty()) {
    work.folder = std::move(listings_.front().first);
    work.budget = listings_.front().second;
    listings_.pop_front();
    work.batch.clear();
    return true;
  }
  if (!can_scan || queue_.empty()) return false;
  work.folder.clear();
  work.number = queue_.front().first;
  work.batch = std::move(queue_.front().second);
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
  // With next_print_ at 4 and batches 5 and 6 finished, nothing is printed; when 4 arrives all
  // three are, and next_print_ becomes 7.
  for (auto due = finished_.find(next_print_); due != finished_.end(); due = finished_.find(next_print_)) {
    if (due->second)
      for (const ScanEntry& entry : *due->second) print_(entry);
    finished_.erase(due);
    ++next_print_;
    printed = true;
  }
  if (printed) WakeAllConditionVariable(&room_);
}

}  // namespace vexa::host
