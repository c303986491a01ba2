#include "tools/vexascan/scan_lanes.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/critical_section.h"
#include "tools/vexascan/report_item_reader.h"
#include "tools/vexascan/worker_process.h"
#include "tools/vexascan/worker_protocol.h"

namespace vexa::vexascan {

namespace {

using platform::CriticalSection;
using platform::CriticalSectionGuard;

class EngineLane final : public ScanLane {
 public:
  explicit EngineLane(IFileScan* engine) : engine_(engine) {}
  void Send(const ScanBatch&) override {}
  bool Receive(ScanBatch& batch) override {
    for (ScanEntry& entry : batch)
      if (entry.NeedsScan()) entry.outcome = ScanWithEngine(engine_, entry.engine_path);
    return true;
  }

 private:
  IFileScan* engine_;
};

// A lane of worker processes: one at a time, started for the lane's first
// batch and again after one that died. Requests out but not answered are
// kept, so those a dead worker never began go to the next one.
class WorkerLane final : public ScanLane {
 public:
  using Starter = std::function<std::unique_ptr<WorkerProcess>(std::string& error)>;
  explicit WorkerLane(Starter start) : start_(std::move(start)) {}
  ~WorkerLane() override { EndWorker(); }

  std::size_t Depth() const override { return 2; }

  void Send(const ScanBatch& batch) override {
    std::vector<std::string> paths;
    for (const ScanEntry& entry : batch)
      if (entry.NeedsScan()) paths.push_back(entry.engine_path);
    out_.push_back({EncodeRequest(paths), paths.size()});
    // A failed send shows when its answer does not come.
    if (!start_error_ && (worker_ || Start())) worker_->Send(out_.back().message);
  }

  bool Receive(ScanBatch& batch) override {
    const Request request = std::move(out_.front());
    out_.pop_front();
    if (start_error_) {
      if (Aborted()) return false;
      MarkUnscanned(batch, "not scanned: no worker process could start (" + *start_error_ + ")");
      start_error_.reset();  // the next batch tries again
      if (!out_.empty()) Resend();
      return true;
    }
    std::string body;
    std::vector<WorkerResult> results;
    if (!worker_->Receive(body) || !DecodeAnswer(body, results) || results.size() != request.files) {
      if (Aborted()) return false;
      MarkUnscanned(batch, "not scanned: the worker process scanning it " + worker_->EndText());
      EndWorker();
      if (!out_.empty()) Resend();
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

  void EndInput() override {
    if (worker_) worker_->EndInput();
  }

  void Abort() override {
    CriticalSectionGuard hold(worker_lock_);
    aborted_ = true;
    if (worker_) worker_->Kill();
  }

 private:
  bool Aborted() {
    CriticalSectionGuard hold(worker_lock_);
    return aborted_;
  }

  static void MarkUnscanned(ScanBatch& batch, const std::string& why) {
    for (ScanEntry& entry : batch)
      if (entry.NeedsScan()) entry.error = why;
  }

  // A new worker; on failure start_error_ says why.
  bool Start() {
    std::string error = "stopped";
    std::unique_ptr<WorkerProcess> started = Aborted() ? nullptr : start_(error);
    if (!started) {
      start_error_ = error;
      return false;
    }
    CriticalSectionGuard hold(worker_lock_);
    worker_ = std::move(started);
    if (aborted_) worker_->Kill();  // the stop came while it was starting
    return true;
  }

  // The requests still out, to a new worker.
  void Resend() {
    if (!Start()) return;
    for (const Request& request : out_) worker_->Send(request.message);
  }

  // Out of Abort's reach first, then ended: its input ends, so it leaves
  // at once after its current batch; one that does not is ended.
  void EndWorker() {
    std::unique_ptr<WorkerProcess> ending;
    {
      CriticalSectionGuard hold(worker_lock_);
      ending = std::move(worker_);
    }
    if (ending) ending->Finish();
  }

  struct Request {
    std::string message;
    std::size_t files = 0;
  };

  Starter start_;
  std::deque<Request> out_;  // sent, not yet answered, oldest first
  std::optional<std::string> start_error_;  // the worker for out_ could not start
  CriticalSection worker_lock_;  // worker_ (its replacement) and aborted_, shared with Abort
  std::unique_ptr<WorkerProcess> worker_;
  bool aborted_ = false;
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
  return std::make_unique<WorkerLane>(
      [arguments = std::move(arguments)](std::string& error) { return StartLocalWorker(arguments, error); });
}

std::unique_ptr<ScanLane> MakeLaunchedWorkerLane(std::wstring launcher, unsigned lane, std::wstring arguments) {
  return std::make_unique<WorkerLane>(
      [launcher = std::move(launcher), lane, arguments = std::move(arguments)](std::string& error) {
        return StartLaunchedWorker(launcher, lane, arguments, error);
      });
}

}  // namespace vexa::vexascan
