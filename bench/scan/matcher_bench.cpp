// The matcher over in-memory files: a small file (8 KiB) and a large one
// (512 KiB, the most ever mapped), against 10, 10^4 and 10^6 signatures of
// each table kind. No signature matches, so every walk runs to its end; the
// large file's SampleKey has a group of four members, so the sampled walks run.
//
// BM_Floor is what the anchored and byte-run walks cannot go below: one read
// of the four bytes at every file offset the walk must consider (each
// distinct offset of 0 or more that holds an entry and that the walk reaches
// before its stop rule ends it), summed. Every exact check of the entries at
// an offset reads at least those bytes; the floor knows the offsets for free
// and ends there. With 10^6 anchored patterns (offsets 0..32767) or byte runs
// (offsets 0..1 MiB) every offset of the file is one of them.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <tuple>
#include <cstring>

#include "bench/scan/bench_libraries.h"
#include "library/library_state.h"
#include "scan/signature_matcher.h"

namespace vexa::bench {
namespace {

const std::vector<std::uint8_t>& SmallFile() {
  static const auto file = RandomFile(8 * 1024, 1);
  return file;
}
const std::vector<std::uint8_t>& LargeFile() {
  static const auto file = RandomFile(512 * 1024, 2);
  return file;
}

const library::LibraryState& Loaded(TableKind kind, std::size_t count) {
  static std::map<std::pair<int, std::size_t>, std::unique_ptr<library::LibraryState>> cache;
  auto& slot = cache[{static_cast<int>(kind), count}];
  if (!slot) {
    const library::SampleKey key = SampleKeyOf(LargeFile());
    const std::vector<std::uint8_t> bytes = MakeLibrary(kind, count, 1000 + static_cast<std::uint32_t>(kind), &key);
    slot = std::make_unique<library::LibraryState>();
    slot->LoadBytes("bench.lib", bytes.data(), bytes.size());
  }
  return *slot;
}

void BM_Match(benchmark::State& state, TableKind kind, bool large) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const library::SignatureProfile& profile = Loaded(kind, count).Profiles().full;
  const std::vector<std::uint8_t>& file = large ? LargeFile() : SmallFile();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        scan::MatchSignatures(profile, file.data(), static_cast<std::uint32_t>(file.size())));
  }
}

// The offsets a walk must consider, listed from a plain walk over every entry.
std::vector<std::uint32_t> OffsetsToConsider(const library::SignatureProfile& profile, TableKind kind,
                                             std::uint32_t length) {
  std::vector<std::uint32_t> offsets;
  const auto add = [&](std::uint32_t offset) {
    if (offsets.empty() || offsets.back() != offset) offsets.push_back(offset);
  };
  if (kind == TableKind::Anchored) {
    for (const library::AnchoredEntry& e : profile.anchored.InWalkOrder()) {
      if (e.Offset() + 64 >= static_cast<std::int64_t>(length)) break;
      if (e.Offset() >= 0) add(static_cast<std::uint32_t>(e.Offset()));
    }
  } else {
    for (const library::ByteRunEntry& e : profile.byteRuns.InWalkOrder()) {
      if (e.Offset() + static_cast<std::uint64_t>(e.Length()) > length) break;
      add(e.Offset());
    }
  }
  return offsets;
}

void BM_Floor(benchmark::State& state, TableKind kind, bool large) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::vector<std::uint8_t>& file = large ? LargeFile() : SmallFile();
  const auto length = static_cast<std::uint32_t>(file.size());
  std::vector<std::uint32_t> offsets = OffsetsToConsider(Loaded(kind, count).Profiles().full, kind, length);
  // Four bytes must be there to read: a run shorter than four at the very end is read as if longer.
  for (std::uint32_t& o : offsets) o = std::min(o, length - 4);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (const std::uint32_t offset : offsets) {
      std::uint32_t word;
      std::memcpy(&word, file.data() + offset, sizeof word);
      sum += word;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["offsets"] = static_cast<double>(offsets.size());
}

#define VEXA_MATCH_BENCH(kind)                                                                          \
  BENCHMARK_CAPTURE(BM_Match, kind##_small, TableKind::kind, false)->Arg(10)->Arg(10000)->Arg(1000000); \
  BENCHMARK_CAPTURE(BM_Match, kind##_large, TableKind::kind, true)->Arg(10)->Arg(10000)->Arg(1000000)

VEXA_MATCH_BENCH(Floating);
VEXA_MATCH_BENCH(Anchored);
VEXA_MATCH_BENCH(ByteRun);
VEXA_MATCH_BENCH(SampledFloating);
VEXA_MATCH_BENCH(SampledAnchored);

// Large files never walk the anchored set.
BENCHMARK_CAPTURE(BM_Floor, Anchored_small, TableKind::Anchored, false)->Arg(10)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_Floor, ByteRun_small, TableKind::ByteRun, false)->Arg(10)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_Floor, ByteRun_large, TableKind::ByteRun, true)->Arg(10)->Arg(10000)->Arg(1000000);

}  // namespace
}  // namespace vexa::bench

BENCHMARK_MAIN();
