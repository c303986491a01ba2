#include "library/signature_tables.h"

#include <algorithm>
#include <cstring>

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
  if (!MayContain(bytes)) return PatternEntry();
  const std::uint32_t n = index_.Find(HashPattern(bytes), [&](std::uint32_t i) {
    return std::memcmp(entries_[i].Pattern(), bytes, kPatternLength) == 0;
  });
  return n == HashIndex::kNone ? PatternEntry() : entries_[n];
}

bool FloatingPatternSet::MayContain(const std::uint8_t* bytes) const {
  if (prefilter_.empty()) return true;
  const std::uint64_t h = PrefilterHash(bytes);
  const std::uint64_t bits = (1ull << (h & 63)) | (1ull << ((h >> 6) & 63));
  return (prefilter_[(h >> 12) & (prefilter_.size() - 1)] & bits) == bits;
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

// ---- AnchoredPatternSet ----

AnchoredEntry AnchoredPatternSet::Find(const OffsetGroup& group, const std::uint8_t* bytes) const {
  return FindInRange(order_, group.first, group.count, bytes, kPatternLength,
                     [](AnchoredEntry e) { return e.Pattern(); });
}

bool AnchoredPatternSet::Insert(AnchoredEntry entry) {
  const std::uint32_t hash = HashAnchored(entry);
  const auto same = [&](std::uint32_t i) {
    return entries_[i].Offset() == entry.Offset() &&
           std::memcmp(entries_[i].Pattern(), entry.Pattern(), kPatternLength) == 0;
  };
  if (index_.Find(hash, same) != HashIndex::kNone) return false;
  AppendIndexed(entries_, index_, entry, hash);
  return true;
}

void AnchoredPatternSet::Freeze() {
  if (order_.size() == entries_.size()) return;
  MergeIntoOrder(entries_, order_, AnchoredLess);
  // Room for every distinct offset, so rebuilding never allocates.
  const std::size_t most = std::min<std::size_t>(order_.size(), 65536);
  if (offsets_.capacity() < most) {
    std::vector<OffsetGroup> room;
    room.reserve(most);
    offsets_.swap(room);
  }
  RebuildOffsets();
}

void AnchoredPatternSet::RebuildOffsets() noexcept {
  offsets_.clear();
  for (std::uint32_t i = 0; i < order_.size(); ++i) {
    const std::int16_t offset = order_[i].Offset();
    if (offsets_.empty() || offsets_.back().offset != offset) offsets_.push_back(OffsetGroup{offset, i, 0});
    ++offsets_.back().count;
  }
}

void AnchoredPatternSet::RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  RemoveIn(entries_, begin, end);
  RemoveIn(order_, begin, end);
  RebuildIndex(entries_, index_, [](AnchoredEntry e) { return HashAnchored(e); });
  RebuildOffsets();
}

void AnchoredPatternSet::Clear() noexcept {
  std::vector<AnchoredEntry>().swap(entries_);
  std::vector<AnchoredEntry>().swap(order_);
  std::vector<OffsetGroup>().swap(offsets_);
  index_.Release();
}

// ---- ByteRunSet ----

ByteRunEntry ByteRunSet::Find(const RunGroup& group, const std::uint8_t* bytes) const {
  return FindInRange(order_, group.first, group.count, bytes, group.length, [](ByteRunEntry e) { return e.Run(); });
}

bool ByteRunSet::Insert(ByteRunEntry entry) {
  const std::uint32_t hash = HashByteRun(entry);
  const auto same = [&](std::uint32_t i) {
    const ByteRunEntry& e = entries_[i];
    return e.Offset() == entry.Offset() && e.Length() == entry.Length() &&
           std::memcmp(e.Run(), entry.Run(), entry.Length()) == 0;
  };
  if (index_.Find(hash, same) != HashIndex::kNone) return false;
  AppendIndexed(entries_, index_, entry, hash);
  return true;
}

void ByteRunSet::Freeze() {
  if (order_.size() == entries_.size()) return;
  MergeIntoOrder(entries_, order_, ByteRunLess);
  // Room for one group per entry, so rebuilding never allocates.
  if (groups_.capacity() < order_.size()) {
    std::vector<RunGroup> room;
    room.reserve(order_.size());
    groups_.swap(room);
  }
  RebuildGroups();
}

void ByteRunSet::RebuildGroups() noexcept {
  groups_.clear();
  for (std::uint32_t i = 0; i < order_.size(); ++i) {
    const ByteRunEntry e = order_[i];
    if (groups_.empty() || groups_.back().offset != e.Offset() || groups_.back().length != e.Length())
      groups_.push_back(RunGroup{e.Offset(), e.Length(), i, 0});
    ++groups_.back().count;
  }
}

void ByteRunSet::RemoveEntriesIn(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  RemoveIn(entries_, begin, end);
  RemoveIn(order_, begin, end);
  RebuildIndex(entries_, index_, [](ByteRunEntry e) { return HashByteRun(e); });
  RebuildGroups();
}

void ByteRunSet::Clear() noexcept {
  std::vector<ByteRunEntry>().swap(entries_);
  std::vector<ByteRunEntry>().swap(order_);
  std::vector<RunGroup>().swap(groups_);
  index_.Release();
}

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
