#include "tools/host/folder_listings.h"

#include "tools/host/folder_listing.h"
#include "tools/host/exclusive_lock.h"

namespace vexa::host {

namespace {

// Entries a worker lists for one request of a recursive walk.
constexpr std::uint32_t kTreeBudget = 2048;
// Bounds the listings held ahead of the walk (some MB).
constexpr std::size_t kMaxHeldEntries = 32 * kTreeBudget;

// How often a walk waiting for a listing looks whether the scan stops.
constexpr DWORD kStopPollMs = 50;

}  // namespace

void FolderListings::Enable() {
  ExclusiveLock hold(lock_);
  enabled_ = true;
  SendAheadLocked();
}

std::optional<FolderListing> FolderListings::Take(const std::wstring& path) {
  ExclusiveLock hold(lock_);
  auto known = index_.find(path);
  if (!enabled_) {  // the walk lists it itself
    if (known != index_.end()) {
      order_.erase(known->second);
      index_.erase(known);
    }
    return std::nullopt;
  }
  if (known == index_.end()) {  // an operand, or a folder under one no worker listed
    known = index_.emplace(path, order_.insert(order_.begin(), Folder{path, State::Known, std::nullopt})).first;
  }
  Folder& folder = *known->second;
  if (folder.state == State::Known) SendLocked(folder, true);
  while (folder.state != State::Answered) {
    if (pipeline_.Stopping()) return std::nullopt;  // an answer may still come; nobody takes it
    SleepConditionVariableSRW(&answered_, &lock_, kStopPollMs, 0);
  }
  std::optional<FolderListing> listing = std::move(folder.listing);
  if (listing) held_entries_ -= listing->entries.size();
  order_.erase(known->second);
  index_.erase(known);
  SendAheadLocked();
  if (listing && listing->too_large) return std::nullopt;
  return listing;
}

void FolderListings::Deliver(const std::wstring& path, std::optional<std::vector<ListedFolder>> listed) {
  ExclusiveLock hold(lock_);
  --out_;  // every answer is to a request SendLocked counted
  const auto asked = index_.find(path);
  if (asked == index_.end()) return;
  if (!listed || FromUtf16(listed->front().path) != path) {
    AnswerLocked(asked->second, std::nullopt);
  } else {
    // In walk order: each folder after the first is a subfolder of one
    // before it, made known when that one was answered.
    for (ListedFolder& folder : *listed) {
      const auto known = index_.find(FromUtf16(folder.path));
      // One out in a request of its own answers there.
      if (known == index_.end() || known->second->state != (known == asked ? State::Out : State::Known)) continue;
      AnswerLocked(known->second, std::move(folder.listing));
    }
  }
  WakeAllConditionVariable(&answered_);
  SendAheadLocked();
}

void FolderListings::Seed(const std::wstring& path, const FolderListing& listing) {
  ExclusiveLock hold(lock_);
  if (!recursive_ || listing.open_error != 0 || listing.too_large) return;
  // The walk is in this folder: its subfolders come before all it knows.
  const auto first = order_.begin();
  for (const ListedEntry& entry : listing.entries) {
    const std::wstring name = FromUtf16(entry.name);
    if (!IsEnteredFolder(entry.attributes, name.c_str())) continue;
    const std::wstring child = JoinWide(path, name.c_str());
    if (index_.count(child) == 0) index_.emplace(child, order_.insert(first, Folder{child, State::Known, std::nullopt}));
  }
  if (enabled_) SendAheadLocked();
}

void FolderListings::AnswerLocked(Order::iterator folder, std::optional<FolderListing> listing) {
  // The subfolders the walk enters come right after their folder.
  if (recursive_ && listing && listing->open_error == 0 && !listing->too_large) {
    const auto after = std::next(folder);
    for (const ListedEntry& entry : listing->entries) {
      const std::wstring name = FromUtf16(entry.name);
      if (!IsEnteredFolder(entry.attributes, name.c_str())) continue;
      const std::wstring child = JoinWide(folder->path, name.c_str());
      if (index_.count(child) == 0) index_.emplace(child, order_.insert(after, Folder{child, State::Known, std::nullopt}));
    }
  }
  folder->state = State::Answered;
  if (listing) held_entries_ += listing->entries.size();
  folder->listing = std::move(listing);
}

void FolderListings::SendLocked(Folder& folder, bool urgent) {
  folder.state = State::Out;
  ++out_;
  pipeline_.PushListing(folder.path, recursive_ ? kTreeBudget : 0, urgent);
}

void FolderListings::SendAheadLocked() {
  for (auto it = order_.begin(); it != order_.end() && out_ < ahead_ && held_entries_ < kMaxHeldEntries; ++it)
    if (it->state == State::Known) SendLocked(*it, false);
}

}  // namespace vexa::host
