// Between the walk and the scanning lanes: numbered batches of files go out
// through a queue, come back scanned in any order, and are printed in the
// order of the walk; folders the walk will need listed go out ahead of them. The walk may run at most `window` batches ahead of the
// printing, which bounds the queue and the batches waiting for an earlier
// one together. Ctrl+C drops the batches not yet taken; those being scanned
// still come back and are printed.
#ifndef VEXA_TOOLS_HOST_SCAN_PIPELINE_H
#define VEXA_TOOLS_HOST_SCAN_PIPELINE_H

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/host/file_identity.h"

namespace vexa::host {

struct ScanOutcome {
  HRESULT hr = S_OK;  // of ScanFile
  long infected = 0;
  std::string name;  // UTF-8 detection name when infected
};

// One line of the results: a file to scan, or a path the walk could not
// take, with what the user should know about it.
struct ScanEntry {
  std::string shown;        // UTF-8, as the user named it; escaped only when printed
  std::string engine_path;  // ANSI, what ScanFile opens
  std::string error;        // UTF-8; set: not scanned, and why
  bool link = false;        // a symbolic link the walk does not follow: not scanned, not an error
  // An operand that is a link to a file: scanned by the path it leads to,
  // and never repaired, which would change that file by its own path.
  bool named_link = false;
  // Set when engine_path is a substitute: the file it must still open after the scan.
  std::optional<FileIdentity> proven;
  ScanOutcome outcome;
  bool NeedsScan() const { return error.empty() && !link; }
};
using ScanBatch = std::vector<ScanEntry>;

// What a lane takes: a numbered batch to scan, or a folder to list.
struct LaneWork {
  std::uint64_t number = 0;
  ScanBatch batch;
  std::wstring folder;  // set: list this folder (folder_listings.h), no batch
  std::uint32_t budget = 0;  // and its subfolders to so many entries
  bool IsListing() const { return !folder.empty(); }
};

class ScanPipeline {
 public:
  // `print` runs for every entry in walk order, one at a time, under the
  // pipeline's lock: it must not call back into the pipeline.
  ScanPipeline(std::size_t window, std::function<void(const ScanEntry&)> print);
  ScanPipeline(const ScanPipeline&) = delete;
  ScanPipeline& operator=(const ScanPipeline&) = delete;

  // The walk's side. Push waits for room; false once the scan is stopping.
  bool Push(ScanBatch batch);
  void Close();

  // Drops the queued batches; Take answers false from now on.
  void Stop();
  // Ctrl+C seen (by the walk or by Stop).
  bool Stopping();

  // The walk's listings: a folder for a lane that lists, ahead of the
  // batches (first of all when `urgent`: the walk waits for it).
  void PushListing(std::wstring folder, std::uint32_t budget, bool urgent);

  // A lane's side: batches only to a lane that `can_scan`, folders to list
  // only to one that `can_list`. With
  // `wait`, false when there is nothing more to do; without, false when
  // there is nothing now (a lane with work out must not wait here: the walk
  // may be waiting for that work).
  bool Take(LaneWork& work, bool can_scan, bool can_list, bool wait);
  void Complete(std::uint64_t number, ScanBatch batch);
  // A batch that a stopping scan left unscanned: it is skipped, not printed.
  void Abandon(std::uint64_t number);

 private:
  void StopLocked();
  void PrintDueLocked();

  std::function<void(const ScanEntry&)> print_;
  std::size_t window_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE work_ = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE room_ = CONDITION_VARIABLE_INIT;
  std::deque<std::pair<std::uint64_t, ScanBatch>> queue_;
  std::deque<std::pair<std::wstring, std::uint32_t>> listings_;
  std::map<std::uint64_t, std::optional<ScanBatch>> finished_;  // nullopt: abandoned
  std::uint64_t next_number_ = 0;
  std::uint64_t next_print_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
};

}  // namespace vexa::host

#endif
