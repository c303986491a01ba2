// The lanes that scan the batches of a scan: the engine object of this
// process (-j 1), or one worker process each (-j N). Threads on one engine
// object do not scale under Wine, separate processes do (bench/host). With
// -j N a few more worker lanes list the walk's folders ahead of it
// (folder_listings.h).
//
// A worker is this program (either host) started as `worker [--lib FILE]...
// [--profile P]`: it loads the engine and the same libraries, reads batches
// of paths on its standard input and writes their results on its standard
// output (tools/host/worker_protocol.h) until the input ends. A worker
// that dies (a crash ends it with exit code 2) takes only its batch with it:
// those files are errors, and the lane starts a new worker for the next.
#ifndef VEXA_TOOLS_HOST_SCAN_LANES_H
#define VEXA_TOOLS_HOST_SCAN_LANES_H

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "tools/host/file_identity.h"
#include "tools/host/scan_pipeline.h"
#include "tools/host/worker_protocol.h"
#include "vexa.h"

namespace vexa::host {

class ScanLane {
 public:
  virtual ~ScanLane() = default;
  // Batches the lane holds at once. A worker process scans one while the
  // next already waits in its channel, so it never idles for a round trip.
  virtual std::size_t Depth() const { return 1; }
  // Hands over the next batch: Depth() of them may be out at once, and
  // they come back through Receive in the order they were sent.
  virtual void Send(const ScanBatch& batch) = 0;
  // Fills the outcome, or the error, of every entry of the oldest batch
  // out. False when the lane was aborted and left it unscanned.
  virtual bool Receive(ScanBatch& batch) = 0;
  // A lane scans batches, or lists folders for the walk (folder_listings.h):
  // a listing must not wait behind batches being scanned.
  virtual bool CanScan() const { return true; }
  // Starts the lane's worker now rather than with its first request; false
  // when none could start.
  virtual bool Prepare() { return true; }
  virtual bool CanList() const { return false; }
  virtual void SendListing(const std::wstring& /*folder*/, std::uint32_t /*budget*/) {}
  // Nullopt when the lane could not list it.
  virtual std::optional<std::vector<ListedFolder>> ReceiveListing() { return std::nullopt; }
  // From another thread: ends a worker that does not come back in time.
  virtual void Abort() {}
  // No more batches: a worker's input ends, so it can leave while the
  // others do (the lane's destructor then waits for it).
  virtual void EndInput() {}
};

// What a lane answers, in place of ScanFile's, for a path that is a symbolic
// link (file_identity.h): the file was not examined.
constexpr HRESULT kLinkNotFollowed = static_cast<HRESULT>(0xA0560001L);  // customer bit: never the engine's

// ScanFile of one path, with the detection name read from the item; with
// `links`, a path that is a link is not scanned (null: links are followed).
ScanOutcome ScanWithEngine(IFileScan* engine, const std::string& engine_path, LinkCheck* links);

std::unique_ptr<ScanLane> MakeEngineLane(IFileScan* engine, bool follow_links);
// What a lane of workers does.
enum class LaneRole { Scan, List };

// `arguments`: what follows the program's name on a worker's command line.
std::unique_ptr<ScanLane> MakeWorkerLane(std::wstring arguments, LaneRole role);
// Workers started through `launcher` as its lane `lane` (worker_process.h).
std::unique_ptr<ScanLane> MakeLaunchedWorkerLane(std::wstring launcher, unsigned lane, std::wstring arguments,
                                                 LaneRole role);

}  // namespace vexa::host

#endif
