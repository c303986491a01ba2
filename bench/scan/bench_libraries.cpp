/*
 * Generates reproducible signature libraries and random files from a seed. One generator is passed
 * by reference through a whole library, so its sections draw on successive parts of a single
 * random stream and the order of the calls decides the bytes. Signatures are made one at a time,
 * collected into record-sized batches and handed to the library writer, whose built bytes are
 * returned. A key taken from a file can be planted in a library, so that the file leads to a group
 * there.
 */
#include "bench/scan/bench_libraries.h"

#include <string>

#include "library/library_writer.h"

namespace vexa::bench {
namespace {

// Records hold at most 32767 entries (or groups).
constexpr std::size_t kPerRecord = 32767;

library::Pattern RandomPattern(std::mt19937& rng) {
  library::Pattern p;
  for (auto& b : p) b = static_cast<std::uint8_t>(rng());
  return p;
}

std::string NameOf(std::size_t i) { return "Bench." + std::to_string(i); }

library::SampleKey RandomKey(std::mt19937& rng) {
  library::SampleKey k;
  for (auto& b : k) b = static_cast<std::uint8_t>(rng());
  return k;
}

// Calls make for 0 to count - 1 in order and passes on a batch when it is full or the last entry
// is in. 70000 entries become records of 32767, 32767 and 4466; a count of 0 appends nothing.
template <typename Def, typename MakeDef, typename Append>
void InRecords(std::size_t count, MakeDef make, Append append) {
  std::vector<Def> batch;
  for (std::size_t i = 0; i < count; ++i) {
    batch.push_back(make(i));
    if (batch.size() == kPerRecord || i + 1 == count) {
      append(batch);
      batch.clear();
    }
  }
}

void AppendSignatures(library::LibraryWriter& w, TableKind kind, std::size_t count, std::mt19937& rng) {
  using library::AnchoredGroupSpec;
  using library::AnchoredSpec;
  using library::ByteRunSpec;
  using library::FloatingGroupSpec;
  using library::PatternSpec;
  switch (kind) {
    case TableKind::Floating:
      InRecords<PatternSpec>(
          count, [&](std::size_t i) { return PatternSpec{1, RandomPattern(rng), NameOf(i)}; },
          [&](const auto& s) { w.FloatingPatterns(s); });
      break;
    case TableKind::Anchored:
      InRecords<AnchoredSpec>(
          count,
          [&](std::size_t i) {
            // Braces evaluate their items from left to right, so the pattern is drawn before the
            // offset with every compiler. Parentheses would leave that order open and the library
            // could differ between builds.
            return AnchoredSpec{1, RandomPattern(rng), static_cast<std::int16_t>(rng() % 32768), NameOf(i)};
          },
          [&](const auto& s) { w.AnchoredPatterns(s); });
      break;
    case TableKind::ByteRun:
      InRecords<ByteRunSpec>(
          count,
          [&](std::size_t i) {
            // The remainder is 0 to 28, which gives lengths of 4 to 32.
            std::vector<std::uint8_t> run(4 + rng() % 29);
            for (auto& b : run) b = static_cast<std::uint8_t>(rng());
            return ByteRunSpec{1, static_cast<std::uint32_t>(rng() % (1u << 20)), run, NameOf(i)};
          },
          [&](const auto& s) { w.ByteRuns(s); });
      break;
    case TableKind::SampledFloating:
      InRecords<FloatingGroupSpec>(
          count,
          [&](std::size_t i) {
            return FloatingGroupSpec{RandomKey(rng), {PatternSpec{1, RandomPattern(rng), NameOf(i)}}, {}};
          },
          [&](const auto& s) { w.SampledFloatingGroups(s); });
      break;
    case TableKind::SampledAnchored:
      InRecords<AnchoredGroupSpec>(
          count,
          [&](std::size_t i) {
            return AnchoredGroupSpec{RandomKey(rng),
                                     {AnchoredSpec{1, RandomPattern(rng), static_cast<std::int16_t>(rng() % 32768),
                                                   NameOf(i)}},
                                     {}};
          },
          [&](const auto& s) { w.SampledAnchoredGroups(s); });
      break;
  }
}

}  // namespace

std::vector<std::uint8_t> MakeLibrary(TableKind kind, std::size_t count, std::uint32_t seed,
                                      const library::SampleKey* extraKey) {
  std::mt19937 rng(seed);
  library::LibraryWriter w;
  w.Header(1, "bench", "2004-01-01");
  AppendSignatures(w, kind, count, rng);
  // Both sampled tables get a group under the key, whatever kind was asked for. The draws come
  // after the main signatures, so those are the same with and without a key.
  if (extraKey) {
    using library::AnchoredSpec;
    using library::PatternSpec;
    std::vector<PatternSpec> floating;
    std::vector<AnchoredSpec> anchored;
    for (int i = 0; i < 4; ++i) {
      floating.push_back({1, RandomPattern(rng), "Bench.Group"});
      anchored.push_back({1, RandomPattern(rng), static_cast<std::int16_t>(rng() % 32768), "Bench.Group"});
    }
    w.SampledFloatingGroups({{*extraKey, floating, {}}});
    w.SampledAnchoredGroups({{*extraKey, anchored, {}}});
  }
  return w.Build().bytes;
}

// Each share is rounded down: 10 gives 4, 2, 2, 1 and 1, while 15 gives 6, 3, 3, 1 and 1, which is
// 14 in all. Names start again at Bench.0 for each kind.
std::vector<std::uint8_t> MakeMixedLibrary(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  library::LibraryWriter w;
  w.Header(1, "bench mix", "2004-01-01");
  AppendSignatures(w, TableKind::Floating, count * 4 / 10, rng);
  AppendSignatures(w, TableKind::Anchored, count * 2 / 10, rng);
  AppendSignatures(w, TableKind::ByteRun, count * 2 / 10, rng);
  AppendSignatures(w, TableKind::SampledFloating, count / 10, rng);
  AppendSignatures(w, TableKind::SampledAnchored, count / 10, rng);
  return w.Build().bytes;
}

// The size does not affect the draws, so with one seed a shorter file is the beginning of a longer
// one.
std::vector<std::uint8_t> RandomFile(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// The file must reach past the highest of kSampleKeyOffsets, as the index is not checked.
library::SampleKey SampleKeyOf(const std::vector<std::uint8_t>& file) {
  library::SampleKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = file[library::kSampleKeyOffsets[i]];
  return key;
}

}  // namespace vexa::bench
