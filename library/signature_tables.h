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
//   access. FirstInWindow, the window scan, asks for that access sixteen
//   positions ahead, so it costs about the same with 10 or 10^6 entries even
//   when the prefilter no longer fits the near caches.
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
// those bytes agree.
//
// FirstMatch(file, L) on both ordered sets is the whole walk. It visits the
// distinct offsets that hold entries (slots), not the groups or entries: all
// groups at one offset fit or do not fit the same file except where the walk
// stops, which a binary search over each slot's longest needed file length
// finds before the walk starts. At each slot before it, a 16-bit
// fingerprint of the file's first key bytes there (the first four; for
// anchored patterns also the last four) is looked for among those of the
// slot's entries, and only where it is present are the groups searched with
// Find. So a walk costs one fingerprint test per offset of the file that
// holds entries, however many entries each holds.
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
  // The entry found first by Find at data + j for j = 0, 1, .. starts - 1;
  // reads data[0..starts + 63). Hashes run ahead of the lookups so that the
  // prefilter's memory is fetched before it is tested.
  PatternEntry FirstInWindow(const std::uint8_t* data, std::uint32_t starts) const;
  std::size_t Size() const { return entries_.size(); }

  // Loader side. Insert answers false when the key was present already.
  bool Insert(PatternEntry entry);
  void Freeze();
  void RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  void Clear() noexcept;

 private:
  bool MayContain(const std::uint8_t* bytes) const;
  bool MayContainHash(std::uint64_t prefilterHash) const;
  PatternEntry FindExactly(const std::uint8_t* bytes) const;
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
  Span<Group> Groups() const { return {layout_.groups.data(), layout_.groups.size()}; }
  // The entry of the group (one of Groups()) whose key bytes equal
  // bytes[0..), or empty. Leads ascend within a group, so most groups are ruled out by their first
  // and last leads; the call is inline so a walk pays no call for those. One
  // unsigned comparison tests both bounds: a miss's lead is as likely below
  // as above, and two branches would mispredict on every other group.
  Entry Find(const Group& group, const std::uint8_t* bytes) const {
    const std::uint32_t lead = KeyLead(bytes, KeyLength(group));
    const std::uint32_t* groupLeads = layout_.leads.data() + group.first;
    const std::uint32_t low = groupLeads[0];
    if (lead - low > groupLeads[group.count - 1] - low) return Entry();
    return FindByLead(group, bytes, lead);
  }
  // The first entry in walk order that the file data[0..length) holds, under
  // the walk's stop rule; empty when none. Reads nothing outside the file.
  Entry FirstMatch(const std::uint8_t* data, std::uint32_t length) const;
  Span<Entry> InWalkOrder() const { return {order_.data(), order_.size()}; }
  std::size_t Size() const { return entries_.size(); }

  bool Insert(Entry entry);
  void Freeze();
  void RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
  void Clear() noexcept;

 private:
  // One distinct file offset that holds entries, in walk order, with a
  // filter over its entries' first key bytes: 16-bit fingerprints of a hash
  // of those bytes. A slot of up to four entries keeps them in its own four
  // lanes (repeating the first where it has fewer); a wider slot has no
  // lanes (all zero, a value no fingerprint takes) and keeps them in buckets
  // of four among words. A walk reads the slots front to back and a slot's
  // groups only where the file's fingerprint is there, so its cost follows
  // the file's offsets, not the number of entries.
  struct FilterSlot {
    std::uint32_t offset;
    std::uint32_t lanesLow, lanesHigh;  // 12 bytes, not 16: a walk streams these
    std::uint64_t Lanes() const { return lanesLow | (static_cast<std::uint64_t>(lanesHigh) << 32); }
  };
  // Everything derived from order_, rebuilt together.
  struct Layout {
    std::vector<Group> groups;
    // Parallel to order_: the first four key bytes of each entry,
    // big-endian, zero-padded for shorter keys.
    std::vector<std::uint32_t> leads;
    std::vector<FilterSlot> slots;
    // Per slot and one more: the first group of the slot, and the first of
    // its buckets; the next slot's value ends the range.
    std::vector<std::uint32_t> slotGroups;
    std::vector<std::uint32_t> slotWords;
    // The longest file length any group up to this slot needs: the walk
    // stops in the first slot whose value exceeds the file's length.
    std::vector<std::uint64_t> neededUpTo;
    std::vector<std::uint64_t> words;
  };
  struct LayoutSize {
    std::size_t groups = 0, slots = 0, words = 0;
  };

  Entry FindByLead(const Group& group, const std::uint8_t* bytes, std::uint32_t lead) const;
  Entry FindInSlot(std::size_t slot, const std::uint8_t* data) const;
  LayoutSize MeasureLayout() const noexcept;
  void BuildLayout(Layout& layout) const noexcept;

  std::vector<Entry> entries_;  // insertion order
  HashIndex index_;
  std::vector<Entry> order_;  // walk order; exactly entries_[0..order_.size()) as of the last Freeze
  Layout layout_;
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
