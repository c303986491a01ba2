// What a work thread hands the window, many at a time: the thread appends
// to the inbox and posts one wake-up while the window has not taken the
// inbox since. A message queue holds only so many posted messages (10,000
// on Windows): a post per finding could lose findings of a large scan,
// this cannot. The window takes everything at each wake-up, and once more
// when the work has ended.
#ifndef VEXA_TOOLS_VEXADESK_INBOX_H
#define VEXA_TOOLS_VEXADESK_INBOX_H

#include <windows.h>

#include <vector>

#include "platform/critical_section.h"

namespace vexa::vexadesk {

template <typename T>
class Inbox {
 public:
  Inbox(HWND window, UINT wake_up) : window_(window), wake_up_(wake_up) {}

  void Add(T item) {
    platform::CriticalSectionGuard hold(lock_);
    items_.push_back(std::move(item));
    // A wake-up that could not be posted is tried again with the next item.
    if (!posted_) posted_ = PostMessageW(window_, wake_up_, 0, 0) != 0;
  }

  std::vector<T> Take() {
    platform::CriticalSectionGuard hold(lock_);
    std::vector<T> taken;
    taken.swap(items_);
    posted_ = false;
    return taken;
  }

 private:
  HWND window_;
  UINT wake_up_;
  platform::CriticalSection lock_;
  std::vector<T> items_;
  bool posted_ = false;
};

}  // namespace vexa::vexadesk

#endif
