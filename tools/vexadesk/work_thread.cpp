/*
 * Runs a stored function on a new thread whose lifetime is tied to its owner object.
 */
#include "tools/vexadesk/work_thread.h"

namespace vexa::vexadesk {

std::unique_ptr<WorkThread> WorkThread::Start(std::function<void()> work) {
  std::unique_ptr<WorkThread> t(new WorkThread);
  t->work_ = std::move(work);
  t->thread_.reset(CreateThread(nullptr, 0, Run, t.get(), 0, nullptr));
  if (!t->thread_) return nullptr;
  return t;
}

DWORD WINAPI WorkThread::Run(void* parameter) {
  static_cast<WorkThread*>(parameter)->work_();
  return 0;
}

// The wait comes before the members are destroyed, so work_ outlasts its run.
WorkThread::~WorkThread() { WaitForSingleObject(thread_.get(), INFINITE); }

}  // namespace vexa::vexadesk
