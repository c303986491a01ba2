// The listings of the folders the walk will enter, read ahead of it by the
// listing workers of a parallel scan. Under Wine one process lists one
// folder at a time, whatever its threads, and the walk of the scan's own
// process bounded it: so the walk hands the listing to workers (each in a
// Wine session of its own when launched so) and only visits the entries.
//
// A worker lists a folder and, for a recursive walk, the subfolders after it
// in walk order up to a budget of entries, so one round trip lists many
// small folders. Every listing that comes back names the subfolders the walk
// will enter after it, so the folders known and not yet walked are kept in
// walk order, and the first of them are out to the lanes, `ahead` requests
// at a time, as long as the listings back and not yet walked hold fewer
// than kMaxHeldEntries entries: the listings run ahead down the tree, not
// one level at a time behind the walk. A folder the walk needs that is not
// out yet goes first. Until a listing worker is up, when no worker answered
// for a folder, and for a folder of more entries than a worker lists, the
// walk lists it itself (and hands on the subfolders it found).
#ifndef VEXA_TOOLS_HOST_FOLDER_LISTINGS_H
#define VEXA_TOOLS_HOST_FOLDER_LISTINGS_H

#include <windows.h>

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/scan_pipeline.h"
#include "tools/host/worker_protocol.h"

namespace vexa::host {

class FolderListings {
 public:
  // `recursive`: the walk enters subfolders (other than reparse points).
  FolderListings(ScanPipeline& pipeline, std::size_t ahead, bool recursive)
      : pipeline_(pipeline), ahead_(ahead), recursive_(recursive) {}
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  // Lanes that list have started: from now on the walk's folders go to them.
  void Enable();

  // The walk: the listing of `folder`; nullopt when the walk must list it
  // itself (not enabled, no worker answered, too large, or the scan stops).
  std::optional<FolderListing> Take(const std::wstring& folder);
  // The walk, after listing `folder` itself: the subfolders it enters next.
  void Seed(const std::wstring& folder, const FolderListing& listing);

  // A lane: what its worker listed for `folder` (the folder first, then
  // subfolders in walk order); nullopt when it did not.
  void Deliver(const std::wstring& folder, std::optional<std::vector<ListedFolder>> listed);

 private:
  enum class State { Known, Out, Answered };
  struct Folder {
    std::wstring path;
    State state = State::Known;
    std::optional<FolderListing> listing;  // once answered; nullopt: not listed
  };
  using Order = std::list<Folder>;

  void SendAheadLocked();
  void AnswerLocked(Order::iterator folder, std::optional<FolderListing> listing);
  void SendLocked(Folder& folder, bool urgent);

  ScanPipeline& pipeline_;
  const std::size_t ahead_;
  const bool recursive_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE answered_ = CONDITION_VARIABLE_INIT;
  bool enabled_ = false;
  Order order_;  // known and not yet walked, in walk order
  std::map<std::wstring, Order::iterator> index_;
  std::size_t out_ = 0;           // requests out to the lanes
  std::size_t held_entries_ = 0;  // in the listings back and not yet walked
};

}  // namespace vexa::host

#endif
