// The five signature tables of a profile and the two profiles.
//
// Every table refers to entries in place in the loaded file buffers and keeps
// each key once: inserting an element whose key is present changes nothing
// (the entry first inserted stays). Insert, Freeze and RemoveEntriesIn are
// the loader's; the matcher reads the const side only, and only while no
// load or unload runs (SignatureLibrary's ProfileReader holds them off).
//
// How the matcher's walks map onto the read side:
//
// FloatingPatternSet: Find(64 bytes) is the exact lookup. A prefilter (a
//   bitset over a hash of bytes 0..7 and 56..63 of the key, about 16 bits per
//   entry, two bits in one 64-bit word) answers most misses with one memory
//   access, so a window scan costs about the same with 10 or 10^6 entries.
//
// SampledFloatingMap / SampledAnchoredMap: Find(key) gives the members of the
//   group with that SampleKey in file order; empty when the key is absent
//   (an empty group present under the key looks the same to a scan).
//
// AnchoredPatternSet: the walk order is (offset ascending as signed 16-bit,
//   then the 64 pattern bytes). Offsets() lists the distinct offsets in that
//   order; within one offset at most one pattern can equal the file's 64
//   bytes there, so Find(group, fileBytes + offset) answers what walking that
//   offset's entries would. Walking Offsets() in order and stopping at the
//   first offset with offset + 64 >= L is the entry walk with its stop rule,
//   because every entry of a stopped offset fails the same test.
//
// ByteRunSet: the walk order is (offset ascending, length ascending, run bytes
//   lexicographic). Groups() lists the distinct (offset, length) pairs in that
//   order; within a pair at most one run can equal the file's bytes, so
//   Find(group, fileBytes + offset) stands for walking the pair's entries.
//   The entry walk stops at the first entry with offset > L or offset +
//   length > L; every entry of a pair fails or passes that test alike, so
//   stopping at the first such pair (computing offset + length without
//   overflow) reproduces it.
//
// Find(group, bytes) on both ordered sets first searches a packed array of
// each entry's first four key bytes (big-endian, so their order is the walk
// order within a group) and reads entries in the file buffer only where
// those bytes agree. A walk reads groups and this array front to back, so
// a miss touches no entry, however many entries the set holds.
//
// InWalkOrder() on both ordered sets lists every entry in walk order, for
// tools and tests.
#ifndef VEXA_LIBRARY_SIGNATURE_TABLES_H
#define VEXA_LIBRARY_SIGNATURE_TABLES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/hash_index.h"
#include "library/library_format.h"
#include "library/span.h"

namespace vexa::library {

enum class ProfileId : long { Full = 1, Flagged = 2 };

class FloatingPatternSet {
 public:
  // The entry whose pattern equals bytes[0..64), or an empty view.
  PatternEntry Find(const std::uint8_t* bytes) const;
  std::size_t Size() const { return entries_.size(); }

  // Loader side. Insert answers false when the key was present already.
  bool Insert(PatternEntry entry);
  void Freeze();
  void RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  void Clear() noexcept;

 private:
  bool MayContain(const std::uint8_t* bytes) const;
  void RebuildPrefilter() noexcept;

  std::vector<PatternEntry> entries_;  // insertion order
  HashIndex index_;
  std::vector<std::uint64_t> prefilter_;
};

template <typename Member>
class SampledGroupMap {
 public:
  // Members of the group keyed by key[0..5), in file order; empty when absent.
  Span<Member> Find(const std::uint8_t* key) const;
  bool Contains(const std::uint8_t* key) const;
  std::size_t Size() const { return groups_.size(); }

  // Loader side: key points at the 5 key bytes in the file buffer, members
  // are the group's members in file order. False when the key was present.
  bool Insert(const std::uint8_t* key, const Member* members, std::size_t count);
  void Freeze() {}
  void RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  void Clear() noexcept;

 private:
  struct Group {
    const std::uint8_t* key;
    std::uint32_t first;
    std::uint32_t count;
  };
  std::uint32_t FindGroup(const std::uint8_t* key) const;

  std::vector<Group> groups_;
  std::vector<Member> members_;
  HashIndex index_;
};

using SampledFloatingMap = SampledGroupMap<PatternEntry>;
using SampledAnchoredMap = SampledGroupMap<AnchoredEntry>;

// The first min(4, length) key bytes, big-endian and zero-padded: for keys
// of one length, leads ascend as the keys' bytes do.
inline std::uint32_t KeyLead(const std::uint8_t* bytes, std::size_t length) {
  if (length >= 4) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
  }
  std::uint32_t lead = 0;
  for (std::size_t i = 0; i < 4; ++i) lead = (lead << 8) | (i < length ? bytes[i] : 0u);
  return lead;
}

// Entries kept twice: in insertion order behind an exact-key index (for the
// first-inserted-wins rule), and in walk order, cut into groups of entries
// that share a walk key, for the matcher. Traits say what the key, the order
// and the groups are.
template <typename Entry, typename Group, typename Traits>
class WalkOrderedSet {
 public:
  // The groups in walk order.
  Span<Group> Groups() const { return {groups_.data(), groups_.size()}; }
  // The entry of the group (one of Groups()) whose key bytes equal
  // bytes[0..), or empty. Leads ascend within a group, so most groups are ruled out by their first
  // and last leads; the call is inline so a walk pays no call for those. One
  // unsigned comparison tests both bounds: a miss's lead is as likely below
  // as above, and two branches would mispredict on every other group.
  Entry Find(const Group& group, const std::uint8_t* bytes) const {
    const std::uint32_t lead = KeyLead(bytes, KeyLength(group));
    const std::uint32_t* groupLeads = leads_.data() + group.first;
    const std::uint32_t low = groupLeads[0];
    if (lead - low > groupLeads[group.count - 1] - low) return Entry();
    return FindByLead(group, bytes, lead);
  }
  Span<Entry> InWalkOrder() const { return {order_.data(), order_.size()}; }
  std::size_t Size() const { return entries_.size(); }

  bool Insert(Entry entry);
  void Freeze();
  void RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  void Clear() noexcept;

 private:
  Entry FindByLead(const Group& group, const std::uint8_t* bytes, std::uint32_t lead) const;
  void RebuildGroups() noexcept;

  std::vector<Entry> entries_;  // insertion order
  HashIndex index_;
  std::vector<Entry> order_;  // walk order; exactly entries_[0..order_.size()) as of the last Freeze
  std::vector<Group> groups_;
  // Parallel to order_: the first four key bytes of each entry, big-endian,
  // zero-padded for shorter keys.
  std::vector<std::uint32_t> leads_;
};

struct AnchoredOffsetGroup {
  std::int16_t offset;
  std::uint32_t first;  // range in walk order
  std::uint32_t count;
};
inline std::size_t KeyLength(const AnchoredOffsetGroup&) { return kPatternLength; }
struct AnchoredTraits;

class AnchoredPatternSet : public WalkOrderedSet<AnchoredEntry, AnchoredOffsetGroup, AnchoredTraits> {
 public:
  using OffsetGroup = AnchoredOffsetGroup;
  // Distinct offsets, ascending.
  Span<OffsetGroup> Offsets() const { return Groups(); }
};

struct ByteRunGroup {
  std::uint32_t offset;
  std::uint16_t length;
  std::uint32_t first;  // range in walk order
  std::uint32_t count;
};
inline std::size_t KeyLength(const ByteRunGroup& g) { return g.length; }
struct ByteRunTraits;

class ByteRunSet : public WalkOrderedSet<ByteRunEntry, ByteRunGroup, ByteRunTraits> {
 public:
  // Groups(): distinct (offset, length) pairs, ascending.
  using RunGroup = ByteRunGroup;
};

// One profile: the five tables a scan consults.
struct SignatureProfile {
  SampledFloatingMap sampledFloating;
  FloatingPatternSet floating;
  SampledAnchoredMap sampledAnchored;
  AnchoredPatternSet anchored;
  ByteRunSet byteRuns;

  // Makes lookups see everything inserted so far; run after each file.
  void Freeze();
  void RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  void Clear() noexcept;
};

// FullProfile receives every entry; FlaggedProfile the entries whose profile
// flag is non-zero (and the groups with at least one such member).
struct ProfilePair {
  SignatureProfile full;
  SignatureProfile flagged;

  const SignatureProfile& Get(ProfileId id) const { return id == ProfileId::Flagged ? flagged : full; }
};

}  // namespace vexa::library

#endif
