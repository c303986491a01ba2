#include "tools/host/scan_lanes.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/critical_section.h"
#include "tools/host/file_identity.h"
#include "tools/host/folder_listing.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/text_encoding.h"
#include "tools/host/worker_process.h"
#include "tools/host/worker_protocol.h"

namespace vexa::host {

namespace {

using platform::CriticalSection;
using platform::CriticalSectionGuard;

class EngineLane final : public ScanLane {
 public:
  EngineLane(IFileScan* engine, bool follow_links) : engine_(engine), links_(follow_links ? nullptr : &check_) {}
  void Send(const ScanBatch&) override {}
  bool Receive(ScanBatch& batch) override {
    for (ScanEntry& entry : batch)
      if (entry.NeedsScan()) entry.outcome = ScanWithEngine(engine_, entry.engine_path, links_);
    return true;
  }

 private:
  IFileScan* engine_;
  LinkCheck check_;
  LinkCheck* links_;  // null: links are followed
};

// A lane of worker processes: one at a time, started for the lane's first
// batch and again after one that died. Requests out but not answered are
// kept, so those a dead worker never began go to the next one.
class WorkerLane final : public ScanLane {
 public:
  using Starter = std::function<std::unique_ptr<WorkerProcess>(std::string& error)>;
  WorkerLane(Starter start, LaneRole role) : start_(std::move(start)), role_(role) {}
  ~WorkerLane() override { EndWorker(); }

  // Listings are small and quick: more of them out keeps the walk fed.
  std::size_t Depth() const override { return role_ == LaneRole::Scan ? 2 : 4; }
  bool CanScan() const override { return role_ == LaneRole::Scan; }
  bool CanList() const override { return role_ == LaneRole::List; }
  bool Prepare() override { return worker_ || Start(); }

  void Send(const ScanBatch& batch) override {
    std::vector<std::string> paths;
    for (const ScanEntry& entry : batch)
      if (entry.NeedsScan()) paths.push_back(entry.engine_path);
    SendRequest({EncodeRequest(paths), paths.size()});
  }

  void SendListing(const std::wstring& folder, std::uint32_t budget) override {
    SendRequest({EncodeListRequest(ToUtf16(folder), budget), 0});
  }

  bool Receive(ScanBatch& batch) override {
    const std::size_t files = out_.front().files;
    std::string body, why;
    std::vector<WorkerResult> results;
    switch (TakeAnswer(body, why)) {
      case Answer::Aborted: return false;
      case Answer::Failed: MarkUnscanned(batch, "not scanned: " + why); return true;
      case Answer::Given: break;
    }
    if (!DecodeAnswer(body, results) || results.size() != files) {
      Misanswered();
      MarkUnscanned(batch, "not scanned: the worker process scanning it answered out of turn");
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

  std::optional<std::vector<ListedFolder>> ReceiveListing() override {
    std::string body, why;
    if (TakeAnswer(body, why) != Answer::Given) return std::nullopt;  // the walk lists it itself
    std::vector<ListedFolder> listing;
    if (DecodeListing(body, listing) && !listing.empty()) return listing;
    Misanswered();
    return std::nullopt;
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

  struct Request {
    std::string message;
    std::size_t files = 0;  // paths of a batch; 0 for a listing
  };

  void SendRequest(Request request) {
    out_.push_back(std::move(request));
    // A failed send shows when its answer does not come.
    if (!start_error_ && (worker_ || Start())) worker_->Send(out_.back().message);
  }

  enum class Answer { Given, Failed, Aborted };
  // The answer to the oldest request out, which it takes off; on failure
  // `why` says what became of it, and the requests after it go to a new
  // worker.
  Answer TakeAnswer(std::string& body, std::string& why) {
    out_.pop_front();
    if (start_error_) {
      if (Aborted()) return Answer::Aborted;
      why = "no worker process could start (" + *start_error_ + ")";
      start_error_.reset();  // the next request tries again
      if (!out_.empty()) Resend();
      return Answer::Failed;
    }
    if (worker_->Receive(body)) return Answer::Given;
    if (Aborted()) return Answer::Aborted;
    why = "the worker process scanning it " + worker_->EndText();
    EndWorker();
    if (!out_.empty()) Resend();
    return Answer::Failed;
  }

  // An answer that does not fit its request: the worker is not to be trusted
  // with the next ones.
  void Misanswered() {
    EndWorker();
    if (!out_.empty()) Resend();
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

  Starter start_;
  const LaneRole role_;
  std::deque<Request> out_;  // sent, not yet answered, oldest first
  std::optional<std::string> start_error_;  // the worker for out_ could not start
  CriticalSection worker_lock_;  // worker_ (its replacement) and aborted_, shared with Abort
  std::unique_ptr<WorkerProcess> worker_;
  bool aborted_ = false;
};

}  // namespace

ScanOutcome ScanWithEngine(IFileScan* engine, const std::string& engine_path, LinkCheck* links) {
  ScanOutcome outcome;
  if (links && links->IsLink(Utf8ToWide(AnsiToUtf8(engine_path)))) {
    outcome.hr = kLinkNotFollowed;
    return outcome;
  }
  platform::ComPtr<IReportItem> item;
  outcome.hr = engine->ScanFile(engine_path.c_str(), &outcome.infected, item.put());
  if (outcome.hr == S_OK && outcome.infected != 0 && item)
    outcome.name = ReadProperty(item.get(), "TrojanName").text.value_or("");
  return outcome;
}

std::unique_ptr<ScanLane> MakeEngineLane(IFileScan* engine, bool follow_links) {
  return std::make_unique<EngineLane>(engine, follow_links);
}

std::unique_ptr<ScanLane> MakeWorkerLane(std::wstring arguments, LaneRole role) {
  return std::make_unique<WorkerLane>(
      [arguments = std::move(arguments)](std::string& error) { return StartLocalWorker(arguments, error); }, role);
}

std::unique_ptr<ScanLane> MakeLaunchedWorkerLane(std::wstring launcher, unsigned lane, std::wstring arguments,
                                                 LaneRole role) {
  return std::make_unique<WorkerLane>(
      [launcher = std::move(launcher), lane, arguments = std::move(arguments)](std::string& error) {
        return StartLaunchedWorker(launcher, lane, arguments, error);
      },
      role);
}

}  // namespace vexa::host
