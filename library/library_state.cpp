/*
 * Turns the bytes of a library file into signature tables. Append lists a file with an unfilled
 * buffer, the caller fills it, and ParseLast runs ReadLibrary over it with a TableFeeder, whose
 * callbacks put each entry into the full profile and, when its flag is nonzero, into the flagged
 * one too. The tables keep pointers into the file buffers, so entries have to leave the tables
 * before their buffer is freed, both after a failed parse and in Unload.
 */
#include "library/library_state.h"

#include <cstring>
#include <new>

namespace vexa::library {
namespace {

// Total is a signed 32-bit count; it wraps like one instead of overflowing.
std::int32_t AddToTotal(std::int32_t total, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(n));
}

template <typename F>
bool WithoutThrowing(F f) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // memory ran out: the read fails
  }
}

// Feeds the records of one file into the tables of both profiles.
class TableFeeder final : public RecordVisitor {
 public:
  TableFeeder(ProfilePair& profiles, LibraryValues& values) : profiles_(profiles), values_(values) {}

  bool RaisedTotal() const { return raised_; }

  bool OnBlockStart(std::size_t, std::uint32_t) override {
    totalAtBlockStart_ = values_.total;
    return true;
  }
  bool OnBlockEnd(std::size_t, std::size_t) override {
    // Judged block by block and never reset: a block that takes Total from 10 to 15 sets this even
    // if a later one brings Total back to 10.
    if (values_.total > totalAtBlockStart_) raised_ = true;
    return true;
  }

  bool OnHeader(std::size_t, const HeaderRecord& header) override {
    return WithoutThrowing([&] {
      // Building these two copies is the only step that can throw, so a header is taken over whole
      // or not at all.
      std::string description(header.description), releaseDate(header.releaseDate);
      values_.version = header.version;
      values_.description.swap(description);
      values_.releaseDate.swap(releaseDate);
    });
  }

  // The declared count is counted before the entries are read.
  bool OnEntryRecord(std::size_t, RecordType, std::int16_t count) override {
    values_.total = AddToTotal(values_.total, count);
    return true;
  }
  bool OnEntry(PatternEntry e) override { return InsertBoth(e, &SignatureProfile::floating); }
  bool OnEntry(AnchoredEntry e) override { return InsertBoth(e, &SignatureProfile::anchored); }
  bool OnEntry(ByteRunEntry e) override { return InsertBoth(e, &SignatureProfile::byteRuns); }

  bool OnGroupRecord(std::size_t, RecordType type, std::int16_t) override {
    groupType_ = type;
    return true;
  }
  bool OnGroupStart(const std::uint8_t* key, std::int8_t) override {
    // Only the pointer is kept, so the key's bytes must stay valid until OnGroupEnd inserts the
    // group.
    groupKey_ = key;
    floatingMembers_.Clear();
    anchoredMembers_.Clear();
    return true;
  }
  bool OnGroupMember(PatternEntry e) override { return AddMember(e, floatingMembers_); }
  bool OnGroupMember(AnchoredEntry e) override { return AddMember(e, anchoredMembers_); }
  bool OnGroupEnd() override {
    return WithoutThrowing([&] {
      if (groupType_ == RecordType::SampledFloatingGroup)
        InsertGroup(floatingMembers_, &SignatureProfile::sampledFloating);
      else
        InsertGroup(anchoredMembers_, &SignatureProfile::sampledAnchored);
    });
  }

 private:
  template <typename Member>
  struct Members {
    std::vector<Member> full, flagged;
    void Clear() {
      full.clear();
      flagged.clear();
    }
  };

  template <typename Entry, typename Table>
  bool InsertBoth(Entry e, Table SignatureProfile::*table) {
    return WithoutThrowing([&] {
      (profiles_.full.*table).Insert(e);
      // If this insert throws, the entry is in the full table alone; ParseLast strips both
      // profiles after a failed read.
      if (e.Flag() != 0) (profiles_.flagged.*table).Insert(e);
    });
  }

  template <typename Member>
  bool AddMember(Member e, Members<Member>& members) {
    // The count a group record declares is ignored, so members add to Total one by one.
    values_.total = AddToTotal(values_.total, 1);
    return WithoutThrowing([&] {
      members.full.push_back(e);
      if (e.Flag() != 0) members.flagged.push_back(e);
    });
  }

  // The full map takes the group even with no members; the flagged map only
  // with at least one flagged member. The two inserts are independent.
  template <typename Member, typename Map>
  void InsertGroup(const Members<Member>& members, Map SignatureProfile::*map) {
    (profiles_.full.*map).Insert(groupKey_, members.full.data(), members.full.size());
    if (!members.flagged.empty())
      (profiles_.flagged.*map).Insert(groupKey_, members.flagged.data(), members.flagged.size());
  }

  ProfilePair& profiles_;
  LibraryValues& values_;
  std::int32_t totalAtBlockStart_ = 0;
  bool raised_ = false;
  RecordType groupType_ = RecordType::SampledFloatingGroup;
  const std::uint8_t* groupKey_ = nullptr;
  Members<PatternEntry> floatingMembers_;
  Members<AnchoredEntry> anchoredMembers_;
};

}  // namespace

LoadedLibrary& LibraryState::Append(std::string_view path, std::size_t size) {
  LoadedLibrary file;
  file.path.assign(path.data(), path.size());
  file.buffer.reset(new std::uint8_t[size == 0 ? 1 : size]);
  file.size = size;
  // Growing the list moves the unique_ptr but not the bytes, so table pointers stay valid; the
  // reference returned below does not survive a later Append.
  files_.push_back(std::move(file));
  return files_.back();
}

bool LibraryState::IsListed(std::string_view path) const {
  for (const LoadedLibrary& f : files_)
    if (f.path == path) return true;
  return false;
}

ParseOutcome LibraryState::ParseLast() {
  // The list must not be empty here.
  LoadedLibrary& file = files_.back();
  TableFeeder feeder(profiles_, values_);
  ParseOutcome outcome;
  outcome.read = ReadLibrary(file.buffer.get(), file.size, feeder);
  if (!outcome.read.Failed()) {
    // Freezing may run out of memory even after a good read; the file is then dropped just like
    // one that failed to parse.
    const bool frozen = WithoutThrowing([&] {
      profiles_.full.Freeze();
      profiles_.flagged.Freeze();
    });
    if (frozen) {
      outcome.added = feeder.RaisedTotal();
      return outcome;
    }
    outcome.read.end = ReadEnd::Rejected;
  }
  // No table may keep a pointer into the buffer about to be released.
  const std::uint8_t* begin = file.buffer.get();
  profiles_.full.RemoveEntriesIn(begin, begin + file.size);
  profiles_.flagged.RemoveEntriesIn(begin, begin + file.size);
  // Frees the buffer and ends the life of what file refers to, so this comes after both removals.
  files_.pop_back();
  return outcome;
}

ParseOutcome LibraryState::LoadBytes(std::string_view path, const std::uint8_t* bytes, std::size_t size) {
  LoadedLibrary& file = Append(path, size);
  // The check lets an empty file come with a null pointer, which memcpy does not allow even for
  // zero bytes.
  if (size != 0) std::memcpy(file.buffer.get(), bytes, size);
  return ParseLast();
}

void LibraryState::Unload() noexcept {
  profiles_.full.Clear();
  profiles_.flagged.Clear();
  // Swapping with a temporary also gives back the list's own memory, which clear() would keep.
  std::vector<LoadedLibrary>().swap(files_);
}

}  // namespace vexa::library
