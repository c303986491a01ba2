#include "scan/signature_matcher.h"

#include <algorithm>
#include <cstring>

namespace vexa::scan {
namespace {

using library::kPatternLength;

std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A 64-byte comparison that rejects on the first and last bytes before it
// compares the rest by 32-bit words.
bool PatternAt(const std::uint8_t* file, const std::uint8_t* pattern) {
  if (file[0] != pattern[0] || file[kPatternLength - 1] != pattern[kPatternLength - 1]) return false;
  for (std::size_t i = 0; i < kPatternLength; i += 4) {
    if (Word(file + i) != Word(pattern + i)) return false;
  }
  return true;
}

// The entries of one offset (or offset and length) group are sorted by their
// bytes, so the file byte at the group's offset must lie between the first
// bytes of the group's first and last entries. Most groups fail this on
// their first entry, without a lookup; a group of one entry is compared
// directly.
template <typename Set, typename Group, typename Equal, typename LeadOf>
auto FindInGroup(const Set& set, const Group& group, const std::uint8_t* file, Equal equal, LeadOf lead)
    -> decltype(set.Find(group, file)) {
  using Entry = decltype(set.Find(group, file));
  const auto order = set.InWalkOrder();
  const Entry& first = order[group.first];
  if (group.count == 1) return equal(first, file) ? first : Entry();
  const Entry& last = order[group.first + group.count - 1];
  if (file[0] < lead(first) || file[0] > lead(last)) return Entry();
  return set.Find(group, file);
}

library::AnchoredEntry FindAnchored(const library::AnchoredPatternSet& set,
                                    const library::AnchoredPatternSet::OffsetGroup& group, const std::uint8_t* file) {
  return FindInGroup(
      set, group, file, [](const library::AnchoredEntry& e, const std::uint8_t* f) { return PatternAt(f, e.Pattern()); },
      [](const library::AnchoredEntry& e) { return e.Pattern()[0]; });
}

library::ByteRunEntry FindByteRun(const library::ByteRunSet& set, const library::ByteRunSet::RunGroup& group,
                                  const std::uint8_t* file) {
  // Every run of a group of empty runs matches; the set keeps one.
  if (group.length == 0) return set.Find(group, file);
  return FindInGroup(
      set, group, file,
      [](const library::ByteRunEntry& e, const std::uint8_t* f) { return std::memcmp(f, e.Run(), e.Length()) == 0; },
      [](const library::ByteRunEntry& e) { return e.Run()[0]; });
}

// An anchored pattern is tried only when it ends before the last mapped
// byte; the caller stops its walk at the first offset that fails this.
bool AnchoredFits(std::int32_t offset, std::uint32_t length) {
  return offset + static_cast<std::int64_t>(kPatternLength) < static_cast<std::int64_t>(length);
}

const char* MatchByteRuns(const library::ByteRunSet& runs, const std::uint8_t* data, std::uint32_t length) {
  for (const library::ByteRunSet::RunGroup& group : runs.Groups()) {
    // Covers offset > length too; a run may end exactly at the last byte.
    if (static_cast<std::uint64_t>(group.offset) + group.length > length) return nullptr;
    if (const library::ByteRunEntry entry = FindByteRun(runs, group, data + group.offset)) return entry.Name();
  }
  return nullptr;
}

const char* MatchFloating(const library::FloatingPatternSet& floating, const std::uint8_t* data,
                          std::uint32_t length) {
  if (length < kPatternLength) return nullptr;
  const std::uint32_t starts = std::min(kFloatingWindowStarts, length - static_cast<std::uint32_t>(kPatternLength) + 1);
  for (std::uint32_t j = 0; j < starts; ++j) {
    if (const library::PatternEntry entry = floating.Find(data + j)) return entry.Name();
  }
  return nullptr;
}

const char* MatchAnchored(const library::AnchoredPatternSet& anchored, const std::uint8_t* data,
                          std::uint32_t length) {
  const library::Span<library::AnchoredPatternSet::OffsetGroup> offsets = anchored.Offsets();
  // Negative offsets never match and never stop the walk: start past them.
  const auto* group = std::lower_bound(offsets.begin(), offsets.end(), 0,
                                       [](const auto& g, int zero) { return g.offset < zero; });
  for (; group != offsets.end(); ++group) {
    if (!AnchoredFits(group->offset, length)) return nullptr;
    if (const library::AnchoredEntry entry = FindAnchored(anchored, *group, data + group->offset))
      return entry.Name();
  }
  return nullptr;
}

library::SampleKey SampleKeyOf(const std::uint8_t* data) {
  library::SampleKey key;
  for (std::size_t i = 0; i < library::kSampleKeyLength; ++i) key[i] = data[library::kSampleKeyOffsets[i]];
  return key;
}

const char* MatchSampledFloating(library::Span<library::PatternEntry> members, const std::uint8_t* data) {
  for (const library::PatternEntry& member : members) {
    for (std::uint32_t j = 0; j < kFloatingWindowStarts; ++j) {
      if (PatternAt(data + j, member.Pattern())) return member.Name();
    }
  }
  return nullptr;
}

const char* MatchSampledAnchored(library::Span<library::AnchoredEntry> members, const std::uint8_t* data,
                                 std::uint32_t length) {
  for (const library::AnchoredEntry& member : members) {
    const std::int16_t offset = member.Offset();
    if (!AnchoredFits(offset, length)) return nullptr;
    if (offset < 0) continue;
    if (PatternAt(data + offset, member.Pattern())) return member.Name();
  }
  return nullptr;
}

}  // namespace

const char* MatchSignatures(const library::SignatureProfile& profile, const std::uint8_t* data,
                            std::uint32_t length) {
  if (length == 0) return nullptr;
  if (const char* name = MatchByteRuns(profile.byteRuns, data, length)) return name;
  if (length < kLargeFileBytes) {
    if (const char* name = MatchFloating(profile.floating, data, length)) return name;
    return MatchAnchored(profile.anchored, data, length);
  }
  const library::SampleKey key = SampleKeyOf(data);
  if (const char* name = MatchSampledFloating(profile.sampledFloating.Find(key.data()), data)) return name;
  return MatchSampledAnchored(profile.sampledAnchored.Find(key.data()), data, length);
}

}  // namespace vexa::scan
