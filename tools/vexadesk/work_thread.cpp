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

void WorkThread::WaitDispatching() {
  const HANDLE h = thread_.get();
  while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

WorkThread::~WorkThread() { WaitForSingleObject(thread_.get(), INFINITE); }

}  // namespace vexa::vexadesk
