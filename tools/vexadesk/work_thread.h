// A thread that runs one piece of work off the window's thread; its owner
// waits for it to end when it goes (the work must end by itself, or be
// told to stop first).
#ifndef VEXA_TOOLS_VEXADESK_WORK_THREAD_H
#define VEXA_TOOLS_VEXADESK_WORK_THREAD_H

#include <windows.h>

#include <functional>
#include <memory>

#include "platform/unique_handle.h"

namespace vexa::vexadesk {

class WorkThread {
 public:
  // Null when no thread could start.
  static std::unique_ptr<WorkThread> Start(std::function<void()> work);
  ~WorkThread();
  bool Ended() const { return WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0; }

 private:
  WorkThread() = default;
  static DWORD WINAPI Run(void* parameter);

  std::function<void()> work_;
  platform::UniqueKernelHandle thread_;
};

}  // namespace vexa::vexadesk

#endif
