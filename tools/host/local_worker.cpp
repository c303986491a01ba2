// A worker in this Wine session (or on Windows): two pipes and a process
// handle.
#include <string>

#include "platform/unique_handle.h"
#include "tools/host/worker_channel.h"
#include "tools/host/worker_process.h"

namespace vexa::host {

namespace {

using platform::CriticalSectionGuard;
using platform::UniqueKernelHandle;

// Owns the process handle and this side's two pipe ends; destruction goes through Finish, so
// dropping the object also ends the worker.
class LocalWorker final : public WorkerProcess {
 public:
  LocalWorker(UniqueKernelHandle process, UniqueKernelHandle requests, UniqueKernelHandle answers)
      : process_(std::move(process)), requests_(std::move(requests)), answers_(std::move(answers)) {}
  ~LocalWorker() override { Finish(); }

  bool Send(std::string_view message) override { return WriteAll(requests_.get(), message); }
  bool Receive(std::string& body) override { return ReadMessage(answers_.get(), body); }
  // Closing the only write end this process holds is what lets the worker read end of file;
  // answers can still be received afterwards.
  void EndInput() override { requests_.reset(); }

  std::string EndText() override {
    // A worker still running after a second has no exit code to report; it is left running here,
    // and Finish deals with it.
    if (WaitForSingleObject(process_.get(), 1000) != WAIT_OBJECT_0) return "gave no answer";
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return ExitCodeText(code);
  }

  // The pipes close before the wait: a worker blocked on reading a request or writing an answer is
  // released and can exit by itself within the second. A repeated call finds the process ended and
  // returns at once.
  void Finish() override {
    requests_.reset();
    answers_.reset();
    if (process_ && WaitForSingleObject(process_.get(), 1000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
  }

  void Kill() override { TerminateProcess(process_.get(), 1); }

 private:
  UniqueKernelHandle process_;
  UniqueKernelHandle requests_;
  UniqueKernelHandle answers_;
};

}  // namespace

std::unique_ptr<WorkerProcess> StartLocalWorker(const std::wstring& arguments, std::string& error) {
  // Declared first, so released last: until the worker's pipe ends are closed again, another start
  // under this lock cannot inherit copies that would hold the pipes open.
  CriticalSectionGuard starting(WorkerStartLock());
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  UniqueKernelHandle request_read, request_write, answer_read, answer_write;
  if (!CreatePipe(request_read.put(), request_write.put(), &inherit, 1 << 16) ||
      !CreatePipe(answer_read.put(), answer_write.put(), &inherit, 1 << 16) ||
      !SetHandleInformation(request_write.get(), HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(answer_read.get(), HANDLE_FLAG_INHERIT, 0)) {
    error = "no pipe, error " + std::to_string(GetLastError());
    return nullptr;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = request_read.get();
  startup.hStdOutput = answer_write.get();
  startup.hStdError = InheritableStdError();
  std::wstring command_line = QuotedArgument(ProgramPath()) + L" " + arguments;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    error = "error " + std::to_string(GetLastError());
    return nullptr;
  }
  CloseHandle(started.hThread);
  // The worker's ends close here, in this process.
  return std::make_unique<LocalWorker>(UniqueKernelHandle(started.hProcess), std::move(request_write),
                                       std::move(answer_read));
}

}  // namespace vexa::host
