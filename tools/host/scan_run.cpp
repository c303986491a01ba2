#include "tools/host/scan_run.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "tools/host/engine_path.h"
#include "tools/host/file_identity.h"
#include "tools/host/folder_listing.h"
#include "tools/host/folder_listings.h"
#include "tools/host/scan_lanes.h"
#include "tools/host/shown_path.h"
#include "tools/host/stopwatch.h"
#include "tools/host/text_encoding.h"
#include "tools/host/windows_name.h"
#include "tools/host/worker_process.h"

namespace vexa::host {

namespace {

// Files per batch: few enough that a batch lost with a crashed worker is
// small, enough that the channel's calls per file stay few (each is several
// round trips to the wineserver under Wine).
constexpr std::size_t kBatchFiles = 32;
// Batches the walk may run ahead of the printing, per lane: enough that the
// walk goes on while the workers start (bench/host).
constexpr std::size_t kBatchesPerLane = 16;
// Listing requests out ahead of the walk, per scanning lane.
constexpr std::size_t kListingsPerLane = 8;
// Workers that only list folders, for this many scanning ones: with two at
// -j 8 the walk still waited for listings. Below kListersFrom scanning ones
// the scanning bounds the scan, not the walk, and listers only cost their
// start (on /usr/share: -j 4 3.9 s without, 4.3 s with; -j 6 3.6 s without,
// 3.0 s with; bench/host).
constexpr std::size_t kScannersPerLister = 2;
constexpr std::size_t kListersFrom = 6;

// One thread per lane, and the scan waits for all of them at once.
std::size_t ListerCount(std::size_t jobs) {
  const std::size_t listers = jobs < kListersFrom ? 0 : jobs / kScannersPerLister;
  const std::size_t room = MAXIMUM_WAIT_OBJECTS > jobs ? MAXIMUM_WAIT_OBJECTS - jobs : 0;
  return listers < room ? listers : room;
}

// Walks the operands with the wide-character functions, so every name the
// file system holds is met, and feeds the pipeline in batches. The listings
// of the folders come from the workers when they list ahead of the walk
// (folder_listings.h), else from this process.
class Walker {
 public:
  // `pushed` runs after each batch handed over, with the count so far; the
  // walk stops when it answers false. `listings`: null when the walk lists
  // every folder itself.
  Walker(const ScanOptions& options, ScanPipeline& pipeline, FolderListings* listings,
         std::function<bool(std::uint64_t)> pushed)
      : options_(options), pipeline_(pipeline), listings_(listings), pushed_(std::move(pushed)) {}

  // One command-line operand (UTF-8): a file or a folder, a link to one
  // followed. It is walked by the path it resolves to, so that a link met
  // below it shows as one (file_identity.h).
  void WalkOperand(const std::string& operand, const std::string& shown_as) {
    const ShownRoot root = ShownRootOf(operand, shown_as);
    const std::wstring path = Utf8ToWide(operand);
    // A Linux path comes as its Wine path with any '\' of its names left in
    // place (shown_path.h), where it separates names: it names another file.
    const bool linux_form = !shown_as.empty() && !(shown_as.size() > 2 && shown_as[1] == ':' &&
                                                   (shown_as[2] == '\\' || shown_as[2] == '/'));
    if (linux_form && shown_as.find('\\') != std::string::npos) return AddError(root.text, kNoWindowsForm);
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut + 1 < path.size() &&
        FormOfName(ToUtf16(path.substr(cut + 1))) != NameForm::Plain)
      return WalkNamedEntry(path.substr(0, cut + 1), path.substr(cut + 1), root);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return AddError(root.text, ErrorText(GetLastError()));
    const std::wstring resolved = FinalPathOf(path);
    const std::wstring& walked = resolved.empty() ? path : resolved;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return WalkFolder(walked, root.text, root.separator);
    AddFile(EnginePathOf(walked), root.text, LinkCheck().IsLink(path));
  }

  void Finish() {
    if (!batch_.empty() && !stopped_) Push();
    batch_.clear();
  }

  bool Stopped() const { return stopped_; }

 private:
  // An operand whose last name a Windows path cannot hold as it is (`CON`,
  // `name.`): taken as its folder lists it.
  void WalkNamedEntry(const std::wstring& folder, const std::wstring& name, const ShownRoot& root) {
    const std::wstring resolved = FinalPathOf(folder);
    const std::wstring& parent = resolved.empty() ? folder : resolved;
    bool twins = false;
    const std::optional<ListedFile> listed = FindListed(parent, name, &twins);
    if (!listed) return AddError(root.text, twins ? kNoWindowsForm : ErrorText(ERROR_FILE_NOT_FOUND));
    Visit(parent, root.text, root.separator, name, listed->short_name, listed->attributes, /*operand=*/true);
  }

  // The standard listing, with short names: the engine needs them for
  // names an ANSI path cannot carry.
  void WalkFolder(const std::wstring& folder, const std::string& shown, char separator) {
    walked_.push_back(folder);
    WalkListedFolder(folder, shown, separator);
    walked_.pop_back();
  }

  void WalkListedFolder(const std::wstring& folder, const std::string& shown, char separator) {
    if (!listings_) return ListAndWalkFolder(folder, shown, separator);
    std::optional<FolderListing> listed = listings_->Take(folder);
    if (!listed) {
      if (StopRequested()) return;
      // Listed here, whole, so that the workers can list what comes after it.
      listed = ListFolder(folder);
      if (listed->too_large) return ListAndWalkFolder(folder, shown, separator);
      listings_->Seed(folder, *listed);
    }
    if (listed->open_error != 0) return FolderUnlisted(shown, listed->open_error);
    for (const ListedEntry& entry : listed->entries)
      if (!Visit(folder, shown, separator, FromUtf16(entry.name), FromUtf16(entry.short_name), entry.attributes))
        return;
    FolderEnded(shown, listed->end_error);
  }

  // A folder listed here, entry by entry.
  void ListAndWalkFolder(const std::wstring& folder, const std::string& shown, char separator) {
    platform::UniqueFind find;
    WIN32_FIND_DATAW entry;
    find.reset(FindFirstFileW(JoinWide(folder, L"*").c_str(), &entry));
    if (!find) return FolderUnlisted(shown, GetLastError());
    do {
      if (!Visit(folder, shown, separator, entry.cFileName, entry.cAlternateFileName, entry.dwFileAttributes))
        return;
    } while (FindNextFileW(find.get(), &entry));
    FolderEnded(shown, GetLastError());
  }

  void FolderUnlisted(const std::string& shown, DWORD error) {
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) AddError(shown, ErrorText(error));
  }

  void FolderEnded(const std::string& shown, DWORD error) {
    if (error != ERROR_NO_MORE_FILES) AddError(shown, ErrorText(error));
  }

  // One entry of a folder's listing; false when the walk stops. An
  // `operand` is shown as the user named it, and entered without -r.
  bool Visit(const std::wstring& folder, const std::string& shown, char separator, const std::wstring& name,
             const std::wstring& short_name, DWORD attributes, bool operand = false) {
    if (IsDotEntry(name.c_str())) return true;
    if (StopRequested()) return false;
    const std::string child_shown = operand ? shown : ShownChild(shown, WideToUtf8(name), separator);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      AddFile(EnginePathOfEntry(folder, name, short_name), child_shown);
    } else if (!operand && !options_.recursive) {
      // subfolders only with -r
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !operand) {
      // Under Wine a Linux link to a folder is a reparse point.
      FollowFolderLink(JoinWide(folder, name.c_str()), child_shown, separator);
    } else {
      const std::wstring path = FolderPathOfEntry(folder, name, short_name);
      if (path.empty()) AddError(child_shown, kNoWindowsForm);
      else WalkFolder(path, child_shown, separator);
    }
    return true;
  }

  // A link to a folder is entered only when asked, and never into a folder
  // the walk is in already: a link up the tree would make it endless.
  void FollowFolderLink(const std::wstring& link, const std::string& shown, char separator) {
    const std::wstring target = options_.follow_links ? FinalPathOf(link) : std::wstring();
    if (target.empty()) return AddLink(shown);
    for (const std::wstring& walked : walked_) {
      const std::wstring inside = FinalPathOf(walked);
      if (inside == target || inside.compare(0, target.size() + 1, target + L"\\") == 0) return AddLink(shown);
    }
    WalkFolder(target, shown, separator);
  }

  void AddFile(EnginePath path, const std::string& shown, bool named_link = false) {
    ScanEntry entry;
    entry.shown = shown;
    entry.named_link = named_link;
    entry.engine_path = std::move(path.ansi);
    entry.error = std::move(path.error);
    entry.proven = path.proven;
    Add(std::move(entry));
  }

  void AddLink(const std::string& shown) {
    ScanEntry entry;
    entry.shown = shown;
    entry.link = true;
    Add(std::move(entry));
  }

  void AddError(const std::string& shown, std::string message) {
    ScanEntry entry;
    entry.shown = shown;
    entry.error = std::move(message);
    Add(std::move(entry));
  }

  void Add(ScanEntry entry) {
    if (StopRequested()) return;
    batch_.push_back(std::move(entry));
    if (batch_.size() < kBatchFiles) return;
    Push();
    batch_.clear();
  }

  void Push() {
    if (!pipeline_.Push(std::move(batch_)) || !pushed_(++pushed_count_)) stopped_ = true;
  }

  bool StopRequested() {
    if (!stopped_ && pipeline_.Stopping()) stopped_ = true;
    return stopped_;
  }

  const ScanOptions& options_;
  ScanPipeline& pipeline_;
  FolderListings* listings_;
  std::function<bool(std::uint64_t)> pushed_;
  std::uint64_t pushed_count_ = 0;
  ScanBatch batch_;
  bool stopped_ = false;
  std::vector<std::wstring> walked_;  // the folders the walk is in, outermost first
};

DWORD WINAPI RunLane(void* parameter);

// The lanes of a scan and the threads that feed them from the pipeline.
class LaneThreads {
 public:
  LaneThreads(ScanPipeline& pipeline, FolderListings& listings) : pipeline_(pipeline), listings_(listings) {}
  LaneThreads(const LaneThreads&) = delete;
  LaneThreads& operator=(const LaneThreads&) = delete;
  // Ends the workers, waiting for them.
  ~LaneThreads() { lanes_.clear(); }

  bool Started() const { return !lanes_.empty(); }

  // False when not even one thread could start.
  bool Start(std::vector<std::unique_ptr<ScanLane>> lanes) {
    lanes_ = std::move(lanes);
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
      threads_.emplace_back(CreateThread(nullptr, 0, RunLane, this, 0, nullptr));
      if (!threads_.back()) {
        threads_.pop_back();
        break;
      }
    }
    return !threads_.empty();
  }

  // Waits for every lane to run dry. Once the scan stops, a lane whose
  // worker has not come back within the grace time is aborted, so Ctrl+C
  // ends every worker within a second. Then the workers' input ends.
  void Wait() {
    std::vector<HANDLE> handles;
    for (const auto& t : threads_) handles.push_back(t.get());
    ULONGLONG stop_seen = 0;
    bool aborted = false;
    while (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, 50) ==
           WAIT_TIMEOUT) {
      if (!pipeline_.Stopping() || aborted) continue;
      if (stop_seen == 0) stop_seen = GetTickCount64();
      if (GetTickCount64() - stop_seen < 700) continue;
      for (auto& lane : lanes_) lane->Abort();
      aborted = true;
    }
    for (auto& lane : lanes_) lane->EndInput();
  }

 private:
  friend DWORD WINAPI RunLane(void* parameter);

  // Each thread takes the next lane that has none yet.
  ScanLane* ClaimLane() {
    const LONG i = InterlockedIncrement(&claimed_) - 1;
    return i < static_cast<LONG>(lanes_.size()) ? lanes_[static_cast<std::size_t>(i)].get() : nullptr;
  }

  ScanPipeline& pipeline_;
  FolderListings& listings_;
  std::vector<std::unique_ptr<ScanLane>> lanes_;
  std::vector<platform::UniqueKernelHandle> threads_;
  volatile LONG claimed_ = 0;
};

// Keeps its lane's Depth() requests out (batches to scan, folders to
// list): takes the next from the pipeline as soon as one comes back.
DWORD WINAPI RunLane(void* parameter) {
  LaneThreads& set = *static_cast<LaneThreads*>(parameter);
  ScanLane* lane = set.ClaimLane();
  if (lane == nullptr) return 0;
  // The walk lists folders itself until a worker that lists is up.
  if (lane->CanList() && lane->Prepare()) set.listings_.Enable();
  std::deque<LaneWork> out;
  for (;;) {
    while (out.size() < lane->Depth()) {
      LaneWork next;
      if (!set.pipeline_.Take(next, lane->CanScan(), lane->CanList(), out.empty())) {
        if (out.empty()) return 0;  // nothing more to do
        break;                      // nothing now: the work out first
      }
      if (next.IsListing()) lane->SendListing(next.folder, next.budget);
      else lane->Send(next.batch);
      out.push_back(std::move(next));
    }
    LaneWork work = std::move(out.front());
    out.pop_front();
    if (work.IsListing()) set.listings_.Deliver(work.folder, lane->ReceiveListing());
    else if (lane->Receive(work.batch)) set.pipeline_.Complete(work.number, std::move(work.batch));
    else set.pipeline_.Abandon(work.number);
  }
}

std::size_t ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

std::size_t JobCount(const ScanOptions& options) {
  const std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : ProcessorCount();
  return jobs < MAXIMUM_WAIT_OBJECTS ? jobs : MAXIMUM_WAIT_OBJECTS;
}

// A worker loads what this process loaded: the same libraries and profile.
std::wstring WorkerArguments(const ScanOptions& options) {
  std::wstring arguments = L"worker";
  for (const std::string& library : options.engine.libraries) arguments += L" --lib " + QuotedArgument(Utf8ToWide(library));
  if (options.engine.profile == ProfileChoice::Full) arguments += L" --profile full";
  if (options.engine.profile == ProfileChoice::Flagged) arguments += L" --profile flagged";
  if (options.engine.allow_no_signatures) arguments += L" --allow-no-signatures";
  if (options.follow_links) arguments += L" --follow-links";
  return arguments;
}

// -j 1 scans with this process's engine; more lanes are worker processes,
// each started when its lane takes its first request, and a few more list
// folders ahead of the walk.
std::vector<std::unique_ptr<ScanLane>> MakeLanes(std::size_t jobs, const ScanOptions& options, IFileScan* engine) {
  std::vector<std::unique_ptr<ScanLane>> lanes;
  if (jobs == 1) {
    lanes.push_back(MakeEngineLane(engine, options.follow_links));
    return lanes;
  }
  const std::size_t listers = options.follow_links ? 0 : ListerCount(jobs);
  for (std::size_t i = 0; i < jobs + listers; ++i) {
    const LaneRole role = i < jobs ? LaneRole::Scan : LaneRole::List;
    if (options.worker_launcher.empty())
      lanes.push_back(MakeWorkerLane(WorkerArguments(options), role));
    else
      lanes.push_back(MakeLaunchedWorkerLane(Utf8ToWide(options.worker_launcher), static_cast<unsigned>(i + 1),
                                             WorkerArguments(options), role));
  }
  return lanes;
}

// What a lane's answer means for every host: a path that is a link was not
// scanned; a substitute path that no longer opens the file the walk found
// may have been scanned as another file.
ScanEntry Settled(const ScanEntry& scanned) {
  ScanEntry entry = scanned;
  if (entry.outcome.hr == kLinkNotFollowed) entry.link = true;
  else if (entry.proven && IdentityOfAnsiPath(entry.engine_path) != entry.proven) entry.error = kSubstituteChanged;
  return entry;
}

// Without -j, a walk that ends within its first batches is scanned in this
// process: starting workers would take longer than such a scan.
constexpr std::uint64_t kBatchesBeforeWorkers = 2;

}  // namespace

std::string ScanFailureText(HRESULT hr) {
  if (hr == VEXA_E_NOT_DISK_FILE) return "not a regular file (a device, pipe, FIFO or socket)";
  if (hr == VEXA_E_READ_FAULT) return "could not be read: it shrank while it was scanned, or a read failed";
  if (hr == E_OUTOFMEMORY) return "not scanned: out of memory";
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return "could not be read: " + ErrorText(HRESULT_CODE(hr));
  return "the engine could not scan it (" + Hex32(static_cast<unsigned long>(hr)) + ")";
}

void RunScanOf(const ScanOptions& options, IFileScan* engine, const std::function<void(const ScanEntry&)>& result,
               const std::function<void(const ScanRunResult&)>& ended) {
  ScanRunResult run;
  const std::size_t jobs = JobCount(options);
  ScanPipeline pipeline(kBatchesPerLane * jobs + kBatchesBeforeWorkers, [&](const ScanEntry& entry) {
    if (entry.NeedsScan() && (entry.proven || entry.outcome.hr == kLinkNotFollowed)) result(Settled(entry));
    else result(entry);
  });
  FolderListings listings(pipeline, kListingsPerLane * jobs, options.recursive);
  LaneThreads lanes(pipeline, listings);
  const bool wait_for_walk = options.jobs == 0 && jobs > 1;
  bool started = wait_for_walk || lanes.Start(MakeLanes(jobs, options, engine));
  const Stopwatch clock;
  // Without listing workers the walk lists every folder itself, entry by
  // entry; so it does when it follows links, which the listings do not.
  const bool listers = ListerCount(jobs) > 0 && !options.follow_links;
  Walker walker(options, pipeline, listers ? &listings : nullptr, [&](std::uint64_t batches) {
    if (wait_for_walk && batches == kBatchesBeforeWorkers && !lanes.Started())
      started = lanes.Start(MakeLanes(jobs, options, engine));
    return started;
  });
  for (std::size_t i = 0; i < options.paths.size() && !walker.Stopped(); ++i)
    walker.WalkOperand(options.paths[i], i < options.shown_paths.size() ? options.shown_paths[i] : std::string());
  walker.Finish();
  if (started && !lanes.Started()) started = lanes.Start(MakeLanes(1, options, engine));
  if (!started) {
    run.start_error = GetLastError();
    ended(run);
    return;
  }
  run.started = true;
  pipeline.Close();
  lanes.Wait();
  run.stopped = pipeline.Stopping();
  run.seconds = clock.Seconds();
  ended(run);
}

}  // namespace vexa::host
