#include "library/signature_tables.h"

#include <algorithm>
#include <cstring>

// A hint to fetch memory that will be read soon; nothing where the compiler
// has no such hint.
#if defined(__GNUC__) || defined(__clang__)
#define VEXA_PREFETCH(address) __builtin_prefetch(address)
#else
#define VEXA_PREFETCH(address) ((void)(address))
#endif

namespace vexa::library {
namespace {

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

std::uint32_t HashBytes(const std::uint8_t* p, std::size_t n, std::uint64_t seed) {
  std::uint64_t h = Mix(seed + n);
  for (; n >= 8; p += 8, n -= 8) h = (h ^ Load64(p)) * 0x9E3779B97F4A7C15ull + (h >> 29);
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return static_cast<std::uint32_t>(Mix(h ^ tail));
}

bool InRange(const std::uint8_t* p, const std::uint8_t* begin, const std::uint8_t* end) {
  return p >= begin && p < end;
}

// Grows geometrically so that a run of small appends stays linear.
template <typename T>
void ReserveFor(std::vector<T>& v, std::size_t extra) {
  const std::size_t needed = v.size() + extra;
  if (needed > v.capacity()) v.reserve(std::max(needed, 2 * v.capacity()));
}

// Appends one element and its index slot, or neither (strong guarantee).
template <typename T>
void AppendIndexed(std::vector<T>& elements, HashIndex& index, const T& element, std::uint32_t hash) {
  index.ReserveOneMore();
  ReserveFor(elements, 1);
  elements.push_back(element);
  index.Add(hash, static_cast<std::uint32_t>(elements.size() - 1));
}

template <typename T, typename HashOf>
void RebuildIndex(const std::vector<T>& elements, HashIndex& index, HashOf hashOf) noexcept {
  index.ClearKeepingMemory();
  for (std::size_t i = 0; i < elements.size(); ++i) index.Add(hashOf(elements[i]), static_cast<std::uint32_t>(i));
}

template <typename T>
void RemoveIn(std::vector<T>& v, const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  v.erase(std::remove_if(v.begin(), v.end(), [&](const T& e) { return InRange(e.Data(), begin, end); }), v.end());
}

// Brings the walk order up to date with the elements appended since the
// last call: the order holds exactly elements[0..order.size()).
template <typename T, typename Less>
void MergeIntoOrder(const std::vector<T>& elements, std::vector<T>& order, Less less) {
  const std::size_t sorted = order.size();
  order.insert(order.end(), elements.begin() + static_cast<std::ptrdiff_t>(sorted), elements.end());
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(sorted), order.end(), less);
  std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(sorted), order.end(), less);
}

std::uint32_t HashPattern(const std::uint8_t* p) { return HashBytes(p, kPatternLength, 0x5E); }

std::uint64_t PrefilterHash(const std::uint8_t* p) {
  return Mix(Load64(p) ^ (Load64(p + kPatternLength - 8) * 0x9E3779B97F4A7C15ull));
}

std::uint32_t HashAnchored(std::int16_t offset, const std::uint8_t* pattern) {
  return HashBytes(pattern, kPatternLength, 0xA000u + static_cast<std::uint16_t>(offset));
}
std::uint32_t HashAnchored(AnchoredEntry e) { return HashAnchored(e.Offset(), e.Pattern()); }

std::uint32_t HashByteRun(std::uint32_t offset, std::uint16_t length, const std::uint8_t* run) {
  return HashBytes(run, length, (static_cast<std::uint64_t>(offset) << 16) | length);
}
std::uint32_t HashByteRun(ByteRunEntry e) { return HashByteRun(e.Offset(), e.Length(), e.Run()); }

std::uint32_t HashKey(const std::uint8_t* key) { return HashBytes(key, kSampleKeyLength, 0x22); }

bool AnchoredLess(AnchoredEntry a, AnchoredEntry b) {
  if (a.Offset() != b.Offset()) return a.Offset() < b.Offset();
  return std::memcmp(a.Pattern(), b.Pattern(), kPatternLength) < 0;
}

bool ByteRunLess(ByteRunEntry a, ByteRunEntry b) {
  if (a.Offset() != b.Offset()) return a.Offset() < b.Offset();
  if (a.Length() != b.Length()) return a.Length() < b.Length();
  return std::memcmp(a.Run(), b.Run(), a.Length()) < 0;
}

// The one entry of a walk-order range whose key bytes equal `bytes`.
template <typename T, typename KeyOf>
T FindInRange(const std::vector<T>& order, std::uint32_t first, std::uint32_t count, const std::uint8_t* bytes,
              std::size_t length, KeyOf keyOf) {
  // Keys of no bytes are all equal: the range holds one (bytes may be null).
  if (length == 0) return count != 0 ? order[first] : T();
  auto lo = order.begin() + first;
  auto hi = lo + count;
  auto it = std::lower_bound(lo, hi, bytes, [&](const T& e, const std::uint8_t* b) {
    return std::memcmp(keyOf(e), b, length) < 0;
  });
  if (it != hi && std::memcmp(keyOf(*it), bytes, length) == 0) return *it;
  return T();
}

}  // namespace

// ---- FloatingPatternSet ----

PatternEntry FloatingPatternSet::Find(const std::uint8_t* bytes) const {
  return MayContain(bytes) ? FindExactly(bytes) : PatternEntry();
}

PatternEntry FloatingPatternSet::FindExactly(const std::uint8_t* bytes) const {
  const std::uint32_t n = index_.Find(HashPattern(bytes), [&](std::uint32_t i) {
    return std::memcmp(entries_[i].Pattern(), bytes, kPatternLength) == 0;
  });
  return n == HashIndex::kNone ? PatternEntry() : entries_[n];
}

bool FloatingPatternSet::MayContain(const std::uint8_t* bytes) const {
  return prefilter_.empty() || MayContainHash(PrefilterHash(bytes));
}

bool FloatingPatternSet::MayContainHash(std::uint64_t h) const {
  const std::uint64_t bits = (1ull << (h & 63)) | (1ull << ((h >> 6) & 63));
  return (prefilter_[(h >> 12) & (prefilter_.size() - 1)] & bits) == bits;
}

PatternEntry FloatingPatternSet::FirstInWindow(const std::uint8_t* data, std::uint32_t starts) const {
  if (entries_.empty()) return PatternEntry();
  if (prefilter_.empty()) {
    for (std::uint32_t j = 0; j < starts; ++j) {
      if (const PatternEntry e = FindExactly(data + j)) return e;
    }
    return PatternEntry();
  }
  // With many entries the prefilter is larger than the nearer caches: each
  // word is asked for this many positions before it is tested.
  constexpr std::uint32_t kAhead = 16;
  std::uint64_t ahead[kAhead];
  const std::size_t mask = prefilter_.size() - 1;
  const auto hashAt = [&](std::uint32_t j) {
    const std::uint64_t h = PrefilterHash(data + j);
    VEXA_PREFETCH(&prefilter_[(h >> 12) & mask]);
    return h;
  };
  for (std::uint32_t j = 0; j < kAhead && j < starts; ++j) ahead[j] = hashAt(j);
  for (std::uint32_t j = 0; j < starts; ++j) {
    const std::uint64_t h = ahead[j % kAhead];
    if (j + kAhead < starts) ahead[j % kAhead] = hashAt(j + kAhead);
    if (!MayContainHash(h)) continue;
    if (const PatternEntry e = FindExactly(data + j)) return e;
  }
  return PatternEntry();
}

bool FloatingPatternSet::Insert(PatternEntry entry) {
  const std::uint32_t hash = HashPattern(entry.Pattern());
  const auto same = [&](std::uint32_t i) {
    return std::memcmp(entries_[i].Pattern(), entry.Pattern(), kPatternLength) == 0;
  };
  if (index_.Find(hash, same) != HashIndex::kNone) return false;
  AppendIndexed(entries_, index_, entry, hash);
  return true;
}

void FloatingPatternSet::Freeze() {
  // About 16 bits per entry; a power of two of 64-bit words.
  std::size_t words = 64;
  while (words * 4 < entries_.size()) words *= 2;
  if (words != prefilter_.size()) {
    std::vector<std::uint64_t> resized(words);
    prefilter_.swap(resized);
  }
  RebuildPrefilter();
}

void FloatingPatternSet::RebuildPrefilter() noexcept {
  std::fill(prefilter_.begin(), prefilter_.end(), 0);
  if (prefilter_.empty()) return;
  for (PatternEntry e : entries_) {
    const std::uint64_t h = PrefilterHash(e.Pattern());
    prefilter_[(h >> 12) & (prefilter_.size() - 1)] |= (1ull << (h & 63)) | (1ull << ((h >> 6) & 63));
  }
}

void FloatingPatternSet::RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  RemoveIn(entries_, begin, end);
  RebuildIndex(entries_, index_, [](PatternEntry e) { return HashPattern(e.Pattern()); });
  RebuildPrefilter();
}

void FloatingPatternSet::Clear() noexcept {
  std::vector<PatternEntry>().swap(entries_);
  index_.Release();
  std::vector<std::uint64_t>().swap(prefilter_);
}

// ---- SampledGroupMap ----

template <typename Member>
std::uint32_t SampledGroupMap<Member>::FindGroup(const std::uint8_t* key) const {
  return index_.Find(HashKey(key), [&](std::uint32_t i) {
    return std::memcmp(groups_[i].key, key, kSampleKeyLength) == 0;
  });
}

template <typename Member>
Span<Member> SampledGroupMap<Member>::Find(const std::uint8_t* key) const {
  const std::uint32_t g = FindGroup(key);
  if (g == HashIndex::kNone) return {};
  return {members_.data() + groups_[g].first, groups_[g].count};
}

template <typename Member>
bool SampledGroupMap<Member>::Contains(const std::uint8_t* key) const {
  return FindGroup(key) != HashIndex::kNone;
}

template <typename Member>
bool SampledGroupMap<Member>::Insert(const std::uint8_t* key, const Member* members, std::size_t count) {
  if (FindGroup(key) != HashIndex::kNone) return false;
  ReserveFor(members_, count);
  ReserveFor(groups_, 1);
  index_.ReserveOneMore();
  // Nothing below allocates.
  const auto first = static_cast<std::uint32_t>(members_.size());
  members_.insert(members_.end(), members, members + count);
  groups_.push_back(Group{key, first, static_cast<std::uint32_t>(count)});
  index_.Add(HashKey(key), static_cast<std::uint32_t>(groups_.size() - 1));
  return true;
}

template <typename Member>
void SampledGroupMap<Member>::RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  // Groups lie in members_ in group order, so compacting both in one pass
  // keeps every kept group's members together and in file order.
  std::size_t keptGroups = 0, keptMembers = 0;
  for (const Group& g : groups_) {
    if (InRange(g.key, begin, end)) continue;
    std::copy(members_.begin() + g.first, members_.begin() + g.first + g.count, members_.begin() + keptMembers);
    groups_[keptGroups++] = Group{g.key, static_cast<std::uint32_t>(keptMembers), g.count};
    keptMembers += g.count;
  }
  groups_.resize(keptGroups);
  members_.resize(keptMembers);
  RebuildIndex(groups_, index_, [](const Group& g) { return HashKey(g.key); });
}

template <typename Member>
void SampledGroupMap<Member>::Clear() noexcept {
  std::vector<Group>().swap(groups_);
  std::vector<Member>().swap(members_);
  index_.Release();
}

template class SampledGroupMap<PatternEntry>;
template class SampledGroupMap<AnchoredEntry>;

// ---- WalkOrderedSet and its two kinds ----

namespace {

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t FilterHash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

// A 16-bit fingerprint (hash bits 48..63) that is never 0: 0 marks an empty
// place. Bucket numbers come from bits 16..47.
inline std::uint32_t Fingerprint(std::uint64_t h) {
  const auto fp = static_cast<std::uint32_t>(h >> 48);
  return fp | 1;
}

// Slots of up to four entries keep their fingerprints in the slot itself.
constexpr std::size_t kNarrowSlotEntries = 4;

constexpr std::uint64_t kLaneOnes = 0x0001000100010001ull;
constexpr std::uint64_t kLaneHighs = 0x8000800080008000ull;

inline bool HasZeroLane(std::uint64_t lanes) { return ((lanes - kLaneOnes) & ~lanes & kLaneHighs) != 0; }
inline bool HoldsLane(std::uint64_t lanes, std::uint32_t fp) { return HasZeroLane(lanes ^ (fp * kLaneOnes)); }

// A wide slot's fingerprints lie in buckets of four (one 64-bit word), about
// two thirds full, each placed in the first bucket from its own that has room.
std::size_t WideBuckets(std::size_t entries) { return entries <= kNarrowSlotEntries ? 0 : entries / 3 + 1; }

inline std::uint32_t FirstBucket(std::uint64_t h, std::uint32_t buckets) {
  return static_cast<std::uint32_t>((((h >> 16) & 0xFFFFFFFFu) * buckets) >> 32);
}

// Whether some entry of the slot may have this fingerprint.
inline bool WideHolds(const std::uint64_t* buckets, std::uint32_t count, std::uint32_t b, std::uint32_t fp) {
  for (std::uint32_t tried = 0; tried < count; ++tried) {
    const std::uint64_t bucket = buckets[b];
    if (HoldsLane(bucket, fp)) return true;
    if (HasZeroLane(bucket)) return false;
    b = b + 1 == count ? 0 : b + 1;
  }
  return false;
}

void PlaceWide(std::uint64_t* buckets, std::uint32_t count, std::uint32_t b, std::uint32_t fp) {
  for (;; b = b + 1 == count ? 0 : b + 1) {
    for (unsigned lane = 0; lane < 64; lane += 16) {
      if (((buckets[b] >> lane) & 0xFFFF) == 0) {
        buckets[b] |= static_cast<std::uint64_t>(fp) << lane;
        return;
      }
    }
  }
}

}  // namespace

struct AnchoredTraits {
  static std::uint32_t Hash(AnchoredEntry e) { return HashAnchored(e); }
  static bool SameKey(AnchoredEntry a, AnchoredEntry b) {
    return a.Offset() == b.Offset() && std::memcmp(a.Pattern(), b.Pattern(), kPatternLength) == 0;
  }
  static bool Less(AnchoredEntry a, AnchoredEntry b) { return AnchoredLess(a, b); }
  static bool InGroup(const AnchoredOffsetGroup& g, AnchoredEntry e) { return g.offset == e.Offset(); }
  static AnchoredOffsetGroup NewGroup(AnchoredEntry e, std::uint32_t first) { return {e.Offset(), first, 0}; }
  static const std::uint8_t* Bytes(AnchoredEntry e) { return e.Pattern(); }

  // A negative offset never matches, and never stops a walk before the first
  // offset of 0 or more would: such groups get no slot.
  static bool Slotted(const AnchoredOffsetGroup& g) { return g.offset >= 0; }
  // The pattern is tried only when it ends before the file's last byte.
  static std::uint64_t NeededLength(const AnchoredOffsetGroup& g) {
    return static_cast<std::uint64_t>(g.offset) + kPatternLength + 1;
  }
  // The filter hashes the pattern's first and last four bytes, which tell
  // patterns apart even where many share a header.
  static constexpr std::size_t kFilterBytes = kPatternLength;
  static bool Filterable(AnchoredEntry) { return true; }
  static std::uint64_t FilterKey(const std::uint8_t* key) {
    return Load32(key) | (static_cast<std::uint64_t>(Load32(key + kPatternLength - 4)) << 32);
  }
};

struct ByteRunTraits {
  static std::uint32_t Hash(ByteRunEntry e) { return HashByteRun(e); }
  static bool SameKey(ByteRunEntry a, ByteRunEntry b) {
    return a.Offset() == b.Offset() && a.Length() == b.Length() && std::memcmp(a.Run(), b.Run(), a.Length()) == 0;
  }
  static bool Less(ByteRunEntry a, ByteRunEntry b) { return ByteRunLess(a, b); }
  static bool InGroup(const ByteRunGroup& g, ByteRunEntry e) { return g.offset == e.Offset() && g.length == e.Length(); }
  static ByteRunGroup NewGroup(ByteRunEntry e, std::uint32_t first) { return {e.Offset(), e.Length(), first, 0}; }
  static const std::uint8_t* Bytes(ByteRunEntry e) { return e.Run(); }

  static bool Slotted(const ByteRunGroup&) { return true; }
  static std::uint64_t NeededLength(const ByteRunGroup& g) { return static_cast<std::uint64_t>(g.offset) + g.length; }
  // Runs of every length at one offset share a slot, so the filter hashes
  // the four bytes every run of four or more starts with; a slot holding a
  // shorter run lets every file through.
  static constexpr std::size_t kFilterBytes = 4;
  static bool Filterable(ByteRunEntry e) { return e.Length() >= kFilterBytes; }
  static std::uint64_t FilterKey(const std::uint8_t* key) { return Load32(key); }
};

template <typename Entry, typename Group, typename Traits>
Entry WalkOrderedSet<Entry, Group, Traits>::FindByLead(const Group& group, const std::uint8_t* bytes,
                                                       std::uint32_t lead) const {
  const std::uint32_t* leads = layout_.leads.data();
  const std::uint32_t* groupLeads = leads + group.first;
  // A lower bound without branches on the data: the leads of a miss are
  // random, so a branching search would mispredict at every step.
  const std::uint32_t* same = groupLeads;
  for (std::size_t n = group.count; n > 1; n -= n / 2) same = same[n / 2] < lead ? same + n / 2 : same;
  same += *same < lead;
  const std::uint32_t* end = same;
  while (end != groupLeads + group.count && *end == lead) ++end;
  if (same == end) return Entry();
  return FindInRange(order_, static_cast<std::uint32_t>(same - leads), static_cast<std::uint32_t>(end - same), bytes,
                     KeyLength(group), Traits::Bytes);
}

template <typename Entry, typename Group, typename Traits>
Entry WalkOrderedSet<Entry, Group, Traits>::FindInSlot(std::size_t slot, const std::uint8_t* data) const {
  for (std::uint32_t g = layout_.slotGroups[slot]; g < layout_.slotGroups[slot + 1]; ++g) {
    const Group& group = layout_.groups[g];
    if (const Entry e = Find(group, data + group.offset)) return e;
  }
  return Entry();
}

template <typename Entry, typename Group, typename Traits>
Entry WalkOrderedSet<Entry, Group, Traits>::FirstMatch(const std::uint8_t* data, std::uint32_t length) const {
  const Layout& l = layout_;
  const std::size_t slots = l.slots.size();
  if (slots == 0) return Entry();
  // Every group of the slots before `stop` fits the file; the walk ends in
  // slot `stop`, at its first group that does not.
  const std::size_t stop =
      static_cast<std::size_t>(std::upper_bound(l.neededUpTo.begin(), l.neededUpTo.end(), std::uint64_t{length}) -
                               l.neededUpTo.begin());
  // The filter key of a slot this close to the end would read past the
  // file: those slots are looked at group by group.
  std::size_t filtered = 0;
  if (length >= Traits::kFilterBytes) {
    const std::uint32_t last = length - static_cast<std::uint32_t>(Traits::kFilterBytes);
    filtered = static_cast<std::size_t>(
        std::upper_bound(l.slots.begin(), l.slots.end(), last,
                         [](std::uint32_t offset, const FilterSlot& s) { return offset < s.offset; }) -
        l.slots.begin());
  }
  const std::size_t fast = std::min(stop, filtered);

  const FilterSlot* slot = l.slots.data();
  const std::uint32_t* slotWords = l.slotWords.data();
  const std::uint64_t* words = l.words.data();
  for (std::size_t s = 0; s < fast; ++s) {
    const std::uint64_t h = FilterHash(Traits::FilterKey(data + slot[s].offset));
    const std::uint32_t fp = Fingerprint(h);
    const std::uint64_t lanes = slot[s].Lanes();
    if (lanes != 0) {
      if (!HoldsLane(lanes, fp)) continue;
    } else {
      const std::uint32_t buckets = slotWords[s + 1] - slotWords[s];
      // A wide slot without buckets holds an entry the filter cannot take.
      if (buckets != 0 && !WideHolds(words + slotWords[s], buckets, FirstBucket(h, buckets), fp)) continue;
    }
    if (const Entry e = FindInSlot(s, data)) return e;
  }
  for (std::size_t s = fast; s < stop; ++s) {
    if (const Entry e = FindInSlot(s, data)) return e;
  }
  if (stop == slots) return Entry();
  for (std::uint32_t g = l.slotGroups[stop]; g < l.slotGroups[stop + 1]; ++g) {
    const Group& group = l.groups[g];
    if (Traits::NeededLength(group) > length) break;
    if (const Entry e = Find(group, data + group.offset)) return e;
  }
  return Entry();
}

template <typename Entry, typename Group, typename Traits>
bool WalkOrderedSet<Entry, Group, Traits>::Insert(Entry entry) {
  const std::uint32_t hash = Traits::Hash(entry);
  const auto same = [&](std::uint32_t i) { return Traits::SameKey(entries_[i], entry); };
  if (index_.Find(hash, same) != HashIndex::kNone) return false;
  AppendIndexed(entries_, index_, entry, hash);
  return true;
}

template <typename Entry, typename Group, typename Traits>
void WalkOrderedSet<Entry, Group, Traits>::Freeze() {
  if (order_.size() == entries_.size()) return;
  MergeIntoOrder(entries_, order_, Traits::Less);
  // Built aside with room for exactly what it holds, so that rebuilding in
  // place after a failed file's entries leave (which only shrinks it) never
  // allocates.
  Layout fresh;
  const LayoutSize size = MeasureLayout();
  fresh.groups.reserve(size.groups);
  fresh.leads.reserve(order_.size());
  fresh.slots.reserve(size.slots);
  fresh.slotGroups.reserve(size.slots + 1);
  fresh.slotWords.reserve(size.slots + 1);
  fresh.neededUpTo.reserve(size.slots);
  fresh.words.reserve(size.words);
  BuildLayout(fresh);
  std::swap(layout_, fresh);
}

// Walks order_ as BuildLayout does, counting instead of storing.
template <typename Entry, typename Group, typename Traits>
typename WalkOrderedSet<Entry, Group, Traits>::LayoutSize WalkOrderedSet<Entry, Group, Traits>::MeasureLayout()
    const noexcept {
  LayoutSize size;
  Group group{};
  bool inSlot = false;  // groups without a slot all come first
  std::size_t slotEntries = 0;
  for (std::uint32_t i = 0; i < order_.size(); ++i) {
    if (size.groups == 0 || !Traits::InGroup(group, order_[i])) {
      const Group next = Traits::NewGroup(order_[i], i);
      ++size.groups;
      if (Traits::Slotted(next) && (!inSlot || next.offset != group.offset)) {
        if (inSlot) size.words += WideBuckets(slotEntries);
        ++size.slots;
        slotEntries = 0;
        inSlot = true;
      }
      group = next;
    }
    if (inSlot) ++slotEntries;
  }
  if (inSlot) size.words += WideBuckets(slotEntries);
  return size;
}

template <typename Entry, typename Group, typename Traits>
void WalkOrderedSet<Entry, Group, Traits>::BuildLayout(Layout& l) const noexcept {
  l.groups.clear();
  l.leads.clear();
  for (std::uint32_t i = 0; i < order_.size(); ++i) {
    if (l.groups.empty() || !Traits::InGroup(l.groups.back(), order_[i]))
      l.groups.push_back(Traits::NewGroup(order_[i], i));
    ++l.groups.back().count;
    l.leads.push_back(KeyLead(Traits::Bytes(order_[i]), KeyLength(l.groups.back())));
  }

  l.slots.clear();
  l.slotGroups.clear();
  l.slotWords.clear();
  l.neededUpTo.clear();
  l.words.clear();
  std::uint64_t needed = 0;
  std::uint32_t g = 0;
  const auto groups = static_cast<std::uint32_t>(l.groups.size());
  while (g < groups && !Traits::Slotted(l.groups[g])) ++g;
  while (g < groups) {
    const std::uint32_t first = g;
    std::size_t entries = 0;
    for (; g < groups && l.groups[g].offset == l.groups[first].offset; ++g) {
      entries += l.groups[g].count;
      needed = std::max(needed, Traits::NeededLength(l.groups[g]));
    }
    const auto firstWord = static_cast<std::uint32_t>(l.words.size());
    auto buckets = static_cast<std::uint32_t>(WideBuckets(entries));
    l.words.resize(l.words.size() + buckets, 0);
    std::uint64_t narrow = 0;
    const std::uint32_t end = l.groups[g - 1].first + l.groups[g - 1].count;
    for (std::uint32_t i = l.groups[first].first; i < end; ++i) {
      if (!Traits::Filterable(order_[i])) {
        // Wide without buckets: every file goes on to the groups.
        l.words.resize(firstWord);
        buckets = 0;
        narrow = 0;
        break;
      }
      const std::uint64_t h = FilterHash(Traits::FilterKey(Traits::Bytes(order_[i])));
      if (buckets == 0) {
        // The first fingerprint fills every lane; later ones take a lane each.
        narrow = narrow == 0 ? Fingerprint(h) * kLaneOnes
                             : (narrow << 16) | Fingerprint(h);
      } else {
        PlaceWide(l.words.data() + firstWord, buckets, FirstBucket(h, buckets), Fingerprint(h));
      }
    }
    l.slots.push_back(FilterSlot{static_cast<std::uint32_t>(l.groups[first].offset),
                                 static_cast<std::uint32_t>(narrow), static_cast<std::uint32_t>(narrow >> 32)});
    l.slotGroups.push_back(first);
    l.slotWords.push_back(firstWord);
    l.neededUpTo.push_back(needed);
  }
  if (l.slots.empty()) return;
  l.slotGroups.push_back(groups);
  l.slotWords.push_back(static_cast<std::uint32_t>(l.words.size()));
}

template <typename Entry, typename Group, typename Traits>
void WalkOrderedSet<Entry, Group, Traits>::RemoveEntriesIn(const std::uint8_t* begin,
                                                           const std::uint8_t* end) noexcept {
  RemoveIn(entries_, begin, end);
  RemoveIn(order_, begin, end);
  RebuildIndex(entries_, index_, Traits::Hash);
  BuildLayout(layout_);
}

template <typename Entry, typename Group, typename Traits>
void WalkOrderedSet<Entry, Group, Traits>::Clear() noexcept {
  std::vector<Entry>().swap(entries_);
  std::vector<Entry>().swap(order_);
  Layout empty;
  std::swap(layout_, empty);
  index_.Release();
}

template class WalkOrderedSet<AnchoredEntry, AnchoredOffsetGroup, AnchoredTraits>;
template class WalkOrderedSet<ByteRunEntry, ByteRunGroup, ByteRunTraits>;

// ---- SignatureProfile ----

void SignatureProfile::Freeze() {
  sampledFloating.Freeze();
  floating.Freeze();
  sampledAnchored.Freeze();
  anchored.Freeze();
  byteRuns.Freeze();
}

void SignatureProfile::RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  sampledFloating.RemoveEntriesIn(begin, end);
  floating.RemoveEntriesIn(begin, end);
  sampledAnchored.RemoveEntriesIn(begin, end);
  anchored.RemoveEntriesIn(begin, end);
  byteRuns.RemoveEntriesIn(begin, end);
}

void SignatureProfile::Clear() noexcept {
  sampledFloating.Clear();
  floating.Clear();
  sampledAnchored.Clear();
  anchored.Clear();
  byteRuns.Clear();
}

}  // namespace vexa::library
