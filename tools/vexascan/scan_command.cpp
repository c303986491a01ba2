// vexascan scan: walks the named files and folders itself (with -j N, with
// folder listings the workers read ahead of it), hands the files in batches
// to the scanning lanes (scan_lanes.h) and prints the results in the order
// of the walk, whatever -j, so a parallel scan prints what -j 1 prints.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "tools/vexascan/commands.h"
#include "tools/vexascan/engine_path.h"
#include "tools/vexascan/engine_session.h"
#include "tools/vexascan/error_report.h"
#include "tools/vexascan/file_identity.h"
#include "tools/vexascan/folder_listing.h"
#include "tools/vexascan/folder_listings.h"
#include "tools/vexascan/interrupt.h"
#include "tools/vexascan/json_line.h"
#include "tools/vexascan/scan_lanes.h"
#include "tools/vexascan/scan_pipeline.h"
#include "tools/vexascan/shown_path.h"
#include "tools/vexascan/repairer.h"
#include "tools/vexascan/stopwatch.h"
#include "tools/vexascan/summary.h"
#include "tools/vexascan/text_encoding.h"
#include "tools/vexascan/windows_name.h"
#include "tools/vexascan/worker_process.h"

namespace vexa::vexascan {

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

std::string ScanFailureText(HRESULT hr) {
  if (hr == VEXA_E_NOT_DISK_FILE) return "not a regular file (a device, pipe, FIFO or socket)";
  if (hr == VEXA_E_READ_FAULT) return "could not be read: it shrank while it was scanned, or a read failed";
  if (hr == E_OUTOFMEMORY) return "not scanned: out of memory";
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return "could not be read: " + ErrorText(HRESULT_CODE(hr));
  return "the engine could not scan it (" + Hex32(static_cast<unsigned long>(hr)) + ")";
}

// Every result passes here, in walk order: the one place a scan result is
// shown and counted. Each path met counts once: as scanned (the engine
// examined it) or as an error (it could not be examined).
class ResultPrinter {
 public:
  // repairer: null unless --action asks for repairs; it looks at a found
  // file again with this process's engine.
  ResultPrinter(const Options& options, Terminal& terminal, IFileScan* engine, Repairer* repairer)
      : options_(options), terminal_(terminal), engine_(engine), repairer_(repairer) {}

  void Print(const ScanEntry& entry) {
    if (entry.link) {
      SkippedLink(entry);
    } else if (!entry.NeedsScan()) {
      Error(entry, entry.error);
    } else if (entry.proven && IdentityOfAnsiPath(entry.engine_path) != entry.proven) {
      // Whatever the engine said, it may have said it of another file.
      Error(entry, kSubstituteChanged);
    } else if (entry.outcome.hr == kLinkNotFollowed) {
      SkippedLink(entry);
    } else if (entry.outcome.hr != S_OK) {
      // Never clean: the engine did not say what is in the file.
      Error(entry, ScanFailureText(entry.outcome.hr));
    } else if (entry.outcome.infected != 0) {
      ++files_;
      ++found_;
      Finding(entry);
      if (repairer_) repairer_->RepairFoundFile(engine_, entry.engine_path);
    } else {
      ++files_;
      if (!options_.quiet && !options_.infected_only && !options_.json)
        terminal_.Out(ShownText(entry.shown) + ": OK");
    }
    ShowProgress(entry);
  }

  void PrintSummary(bool stopped, double seconds) {
    terminal_.ClearProgress();
    if (options_.quiet) return;
    Summary summary("SCAN SUMMARY");
    summary.Count("files", "Files scanned", files_).Count("found", "Found", found_).Count("errors", "Errors", errors_);
    summary.Count("links_skipped", "Links skipped", links_);
    if (repairer_) repairer_->AddSummaryRows(summary);
    summary.Print(terminal_, options_.json, stopped, seconds);
  }

  int ExitCode(bool stopped) const {
    if (stopped) return kExitInterrupted;
    if (errors_ > 0 || (repairer_ && repairer_->Failed() > 0)) return kExitError;
    return found_ > 0 ? kExitFound : kExitClean;
  }

 private:
  void Finding(const ScanEntry& entry) {
    if (options_.quiet) return;
    const std::string name = entry.outcome.name.empty() ? "(unnamed)" : entry.outcome.name;
    if (options_.json)
      terminal_.Out(JsonObject().Text("event", "found").Text("path", entry.shown).Text("name", name).Str());
    else
      terminal_.Out(ShownText(entry.shown) + ": " + ShownText(name) + " FOUND");
  }

  // Not examined, and not an error: a link met in a folder is not followed
  // unless asked (--follow-links), as a Linux scanner does.
  void SkippedLink(const ScanEntry& entry) {
    ++links_;
    if (options_.quiet || options_.infected_only) return;
    if (options_.json)
      terminal_.Out(JsonObject().Text("event", "skipped").Text("path", entry.shown).Text("reason", "symbolic link").Str());
    else
      terminal_.Out(ShownText(entry.shown) + ": SKIPPED (symbolic link)");
  }

  void Error(const ScanEntry& entry, const std::string& message) {
    ++errors_;
    ReportError(terminal_, options_, entry.shown, message);
  }

  void ShowProgress(const ScanEntry& entry) {
    if (options_.json || options_.quiet) return;
    terminal_.Progress("[" + std::to_string(files_ + errors_ + links_) + " files, " + std::to_string(found_) + " found] ",
                       ShownText(entry.shown));
  }

  const Options& options_;
  Terminal& terminal_;
  IFileScan* engine_;
  Repairer* repairer_;
  long files_ = 0;
  long found_ = 0;
  long errors_ = 0;
  long links_ = 0;
};

// Walks the operands with the wide-character functions, so every name the
// file system holds is met, and feeds the pipeline in batches. The listings
// of the folders come from the workers when they list ahead of the walk
// (folder_listings.h), else from this process.
class Walker {
 public:
  // `pushed` runs after each batch handed over, with the count so far; the
  // walk stops when it answers false. `listings`: null when the walk lists
  // every folder itself.
  Walker(const Options& options, ScanPipeline& pipeline, FolderListings* listings,
         std::function<bool(std::uint64_t)> pushed)
      : options_(options), pipeline_(pipeline), listings_(listings), pushed_(std::move(pushed)) {}

  // One command-line operand (UTF-8): a file or a folder, a link to one
  // followed. It is walked by the path it resolves to, so that a link met
  // below it shows as one (file_identity.h).
  void WalkOperand(const std::string& operand, const std::string& shown_as) {
    const ShownRoot root = ShownRootOf(operand, shown_as);
    const std::wstring path = Utf8ToWide(operand);
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut + 1 < path.size() &&
        FormOfName(ToUtf16(path.substr(cut + 1))) != NameForm::Plain)
      return WalkNamedEntry(path.substr(0, cut + 1), path.substr(cut + 1), root);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return AddError(root.text, ErrorText(GetLastError()));
    const std::wstring resolved = FinalPathOf(path);
    const std::wstring& walked = resolved.empty() ? path : resolved;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) WalkFolder(walked, root.text, root.separator);
    else AddFile(EnginePathOf(walked), root.text);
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
    const std::optional<ListedFile> listed = FindListed(parent, name);
    if (!listed) return AddError(root.text, ErrorText(ERROR_FILE_NOT_FOUND));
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
      if (path.empty()) AddError(child_shown, "cannot be examined: its name has no Windows form");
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

  void AddFile(EnginePath path, const std::string& shown) {
    ScanEntry entry;
    entry.shown = shown;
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

  const Options& options_;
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

std::size_t JobCount(const Options& options) {
  const std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : ProcessorCount();
  return jobs < MAXIMUM_WAIT_OBJECTS ? jobs : MAXIMUM_WAIT_OBJECTS;
}

// A worker loads what this process loaded: the same libraries and profile.
std::wstring WorkerArguments(const Options& options) {
  std::wstring arguments = L"worker";
  for (const std::string& library : options.libraries) arguments += L" --lib " + QuotedArgument(Utf8ToWide(library));
  if (options.profile == ProfileChoice::Full) arguments += L" --profile full";
  if (options.profile == ProfileChoice::Flagged) arguments += L" --profile flagged";
  if (options.follow_links) arguments += L" --follow-links";
  return arguments;
}

// -j 1 scans with this process's engine; more lanes are worker processes,
// each started when its lane takes its first request, and a few more list
// folders ahead of the walk.
std::vector<std::unique_ptr<ScanLane>> MakeLanes(std::size_t jobs, const Options& options, IFileScan* engine) {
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

// Without -j, a walk that ends within its first batches is scanned in this
// process: starting workers would take longer than such a scan.
constexpr std::uint64_t kBatchesBeforeWorkers = 2;

}  // namespace

int RunScan(const Options& options, Terminal& terminal) {
  std::unique_ptr<EngineSession> engine = PrepareEngine(options, terminal);
  if (!engine) return kExitError;
  std::unique_ptr<Repairer> repairer;
  if (options.repair && !(repairer = Repairer::Create(options, terminal))) return kExitError;
  ResultPrinter printer(options, terminal, engine->FileScan(), repairer.get());
  const std::size_t jobs = JobCount(options);
  ScanPipeline pipeline(kBatchesPerLane * jobs + kBatchesBeforeWorkers,
                        [&](const ScanEntry& e) { printer.Print(e); });
  FolderListings listings(pipeline, kListingsPerLane * jobs, options.recursive);
  LaneThreads lanes(pipeline, listings);
  const bool wait_for_walk = options.jobs == 0 && jobs > 1;
  bool started = wait_for_walk || lanes.Start(MakeLanes(jobs, options, engine->FileScan()));
  const Stopwatch clock;
  // Without listing workers the walk lists every folder itself, entry by
  // entry; so it does when it follows links, which the listings do not.
  const bool listers = ListerCount(jobs) > 0 && !options.follow_links;
  Walker walker(options, pipeline, listers ? &listings : nullptr, [&](std::uint64_t batches) {
    if (wait_for_walk && batches == kBatchesBeforeWorkers && !lanes.Started())
      started = lanes.Start(MakeLanes(jobs, options, engine->FileScan()));
    return started;
  });
  for (std::size_t i = 0; i < options.paths.size() && !walker.Stopped(); ++i)
    walker.WalkOperand(options.paths[i], i < options.shown_paths.size() ? options.shown_paths[i] : std::string());
  walker.Finish();
  if (started && !lanes.Started()) started = lanes.Start(MakeLanes(1, options, engine->FileScan()));
  if (!started) {
    ReportError(terminal, options, {}, "cannot start a scanning thread: " + ErrorText(GetLastError()));
    return kExitError;
  }
  pipeline.Close();
  lanes.Wait();
  const bool stopped = pipeline.Stopping();
  printer.PrintSummary(stopped, clock.Seconds());
  return printer.ExitCode(stopped);
}

}  // namespace vexa::vexascan
