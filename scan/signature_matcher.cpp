/*
 * Names the first signature that fits a file's bytes. Byte runs are tried first; then the length
 * picks either the plain pattern sets or the groups found under a key sampled from the bytes. Each
 * stage hands back a name or null, and null lets the search move on to the next stage.
 */
#include "scan/signature_matcher.h"

#include <algorithm>
#include <cstring>

namespace vexa::scan {
namespace {

using library::kPatternLength;

std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t w;
  // memcpy because p may be unaligned: patterns are tried at any file offset.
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

// An anchored pattern is tried only when it ends before the last mapped
// byte; the caller stops its walk at the first offset that fails this.
bool AnchoredFits(std::int32_t offset, std::uint32_t length) {
  // At length 20000, offset 19935 fits (19999 < 20000) and 19936 does not. The 64-bit signed sum
  // keeps a negative offset negative, so it passes here.
  return offset + static_cast<std::int64_t>(kPatternLength) < static_cast<std::int64_t>(length);
}

template <typename Entry>
const char* NameOf(Entry entry) {
  return entry ? entry.Name() : nullptr;
}

const char* MatchFloating(const library::FloatingPatternSet& floating, const std::uint8_t* data,
                          std::uint32_t length) {
  if (length < kPatternLength) return nullptr;
  // 100 bytes give 37 starts, 0 to 36. The check above keeps the unsigned subtraction from
  // wrapping.
  const std::uint32_t starts = std::min(kFloatingWindowStarts, length - static_cast<std::uint32_t>(kPatternLength) + 1);
  return NameOf(floating.FirstInWindow(data, starts));
}

library::SampleKey SampleKeyOf(const std::uint8_t* data) {
  library::SampleKey key;
  // No bounds check: data must reach every sample offset.
  for (std::size_t i = 0; i < library::kSampleKeyLength; ++i) key[i] = data[library::kSampleKeyOffsets[i]];
  return key;
}

const char* MatchSampledFloating(library::Span<library::PatternEntry> members, const std::uint8_t* data) {
  for (const library::PatternEntry& member : members) {
    // Takes no length because the last start reads up to byte 3114, well inside a large file.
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
    // Negative offsets pass AnchoredFits and would read before data. They skip one member, while a
    // failed fit ends the group.
    if (offset < 0) continue;
    if (PatternAt(data + offset, member.Pattern())) return member.Name();
  }
  return nullptr;
}

}  // namespace

const char* MatchSignatures(const library::SignatureProfile& profile, const std::uint8_t* data,
                            std::uint32_t length) {
  // Leaves before data is touched, so it may be null for an empty file.
  if (length == 0) return nullptr;
  if (const char* name = NameOf(profile.byteRuns.FirstMatch(data, length))) return name;
  if (length < kLargeFileBytes) {
    if (const char* name = MatchFloating(profile.floating, data, length)) return name;
    return NameOf(profile.anchored.FirstMatch(data, length));
  }
  const library::SampleKey key = SampleKeyOf(data);
  if (const char* name = MatchSampledFloating(profile.sampledFloating.Find(key.data()), data)) return name;
  return MatchSampledAnchored(profile.sampledAnchored.Find(key.data()), data, length);
}

}  // namespace vexa::scan
