#include "tools/vexascan/scan_lanes.h"

#include <vector>

#include "platform/com_ptr.h"
#include "platform/critical_section.h"
#include "platform/unique_handle.h"
#include "tools/vexascan/report_item_reader.h"
#include "tools/vexascan/worker_channel.h"
#include "tools/vexascan/worker_protocol.h"

namespace vexa::vexascan {

namespace {

using platform::CriticalSection;
using platform::CriticalSectionGuard;
using platform::UniqueKernelHandle;

class EngineLane final : public ScanLane {
 public:
  explicit EngineLane(IFileScan* engine) : engine_(engine) {}
  bool Scan(ScanBatch& batch) override {
    for (ScanEntry& entry : batch)
      if (entry.NeedsScan()) entry.outcome = ScanWithEngine(engine_, entry.engine_path);
    return true;
  }

 private:
  IFileScan* engine_;
};

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

// Handles become inheritable only while one worker is being made, so no
// worker inherits the pipe ends of another (it would hold them open and
// keep that one's input from ever ending).
CriticalSection& StartLock() {
  static CriticalSection lock;
  return lock;
}

HANDLE InheritableStdError() {
  static HANDLE copy = [] {
    HANDLE dup = nullptr;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), err, GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
      return static_cast<HANDLE>(nullptr);
    return dup;  // for the process's life: every worker is given it
  }();
  return copy;
}

class WorkerLane final : public ScanLane {
 public:
  explicit WorkerLane(std::wstring arguments) : arguments_(std::move(arguments)) {}
  ~WorkerLane() override { EndWorker(); }

  bool Scan(ScanBatch& batch) override {
    std::string error;
    if (!EnsureStarted(error)) {
      if (Aborted()) return false;
      MarkUnscanned(batch, "not scanned: no worker process could start (" + error + ")");
      return true;
    }
    std::vector<std::string> paths;
    for (const ScanEntry& entry : batch)
      if (entry.NeedsScan()) paths.push_back(entry.engine_path);
    std::string body;
    std::vector<WorkerResult> results;
    if (!WriteAll(to_worker_.get(), EncodeRequest(paths)) || !ReadMessage(from_worker_.get(), body) ||
        !DecodeAnswer(body, results) || results.size() != paths.size()) {
      if (Aborted()) return false;
      MarkUnscanned(batch, "not scanned: the worker process scanning it " + EndText());
      EndWorker();  // the next batch starts a new one
      return true;
    }
    std::size_t next = 0;
    for (ScanEntry& entry : batch) {
      if (!entry.NeedsScan()) continue;
      WorkerResult& r = results[next++];
      entry.outcome.hr = static_cast<HRESULT>(r.hr);
      entry.outcome.infected = static_cast<long>(r.infected);
      entry.outcome.name = std::move(r.name);
    }
    return true;
  }

  void EndInput() override { to_worker_.reset(); }

  void Abort() override {
    CriticalSectionGuard hold(process_lock_);
    aborted_ = true;
    if (process_) TerminateProcess(process_.get(), 1);
  }

 private:
  bool Aborted() {
    CriticalSectionGuard hold(process_lock_);
    return aborted_;
  }

  static void MarkUnscanned(ScanBatch& batch, const std::string& why) {
    for (ScanEntry& entry : batch)
      if (entry.NeedsScan()) entry.error = why;
  }

  bool EnsureStarted(std::string& error) {
    if (process_) return true;
    CriticalSectionGuard starting(StartLock());
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueKernelHandle request_read, request_write, answer_read, answer_write;
    if (!CreatePipe(request_read.put(), request_write.put(), &inherit, 1 << 16) ||
        !CreatePipe(answer_read.put(), answer_write.put(), &inherit, 1 << 16) ||
        !SetHandleInformation(request_write.get(), HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(answer_read.get(), HANDLE_FLAG_INHERIT, 0)) {
      error = "no pipe, error " + std::to_string(GetLastError());
      return false;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = request_read.get();
    startup.hStdOutput = answer_write.get();
    startup.hStdError = InheritableStdError();
    std::wstring command_line = QuotedArgument(ProgramPath()) + L" " + arguments_;
    PROCESS_INFORMATION started = {};
    CriticalSectionGuard hold(process_lock_);
    if (aborted_) {
      error = "stopped";
      return false;
    }
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
      error = "error " + std::to_string(GetLastError());
      return false;
    }
    CloseHandle(started.hThread);
    process_.reset(started.hProcess);
    to_worker_ = std::move(request_write);
    from_worker_ = std::move(answer_read);
    return true;  // the worker's ends close here, in this process
  }

  // Why a worker gave no answer; waits a moment for it to end.
  std::string EndText() {
    if (WaitForSingleObject(process_.get(), 1000) != WAIT_OBJECT_0) return "gave no answer";
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return "ended with exit code " + std::to_string(code) + (code == 2 ? " (it crashed or failed)" : "");
  }

  // Its input ends, so it leaves at once after its current batch; one that
  // does not is ended.
  void EndWorker() {
    to_worker_.reset();
    from_worker_.reset();
    CriticalSectionGuard hold(process_lock_);
    if (!process_) return;
    if (WaitForSingleObject(process_.get(), 1000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
    process_.reset();
  }

  std::wstring arguments_;
  CriticalSection process_lock_;  // process_ and aborted_, shared with Abort
  UniqueKernelHandle process_;
  bool aborted_ = false;
  UniqueKernelHandle to_worker_;
  UniqueKernelHandle from_worker_;
};

}  // namespace

ScanOutcome ScanWithEngine(IFileScan* engine, const std::string& engine_path) {
  ScanOutcome outcome;
  platform::ComPtr<IReportItem> item;
  outcome.hr = engine->ScanFile(engine_path.c_str(), &outcome.infected, item.put());
  if (outcome.hr == S_OK && outcome.infected != 0 && item)
    outcome.name = ReadProperty(item.get(), "TrojanName").text.value_or("");
  return outcome;
}

std::unique_ptr<ScanLane> MakeEngineLane(IFileScan* engine) { return std::make_unique<EngineLane>(engine); }

std::unique_ptr<ScanLane> MakeWorkerLane(std::wstring arguments) {
  return std::make_unique<WorkerLane>(std::move(arguments));
}

std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace vexa::vexascan
