// The matcher over in-memory files: a small file (8 KiB) and a large one
// (512 KiB, the most ever mapped), against 10, 10^4 and 10^6 signatures of
// each table kind. No signature matches, so every walk runs to its end; the
// large file's SampleKey has a group of four members, so the sampled walks run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <tuple>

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

#define VEXA_MATCH_BENCH(kind)                                                                          \
  BENCHMARK_CAPTURE(BM_Match, kind##_small, TableKind::kind, false)->Arg(10)->Arg(10000)->Arg(1000000); \
  BENCHMARK_CAPTURE(BM_Match, kind##_large, TableKind::kind, true)->Arg(10)->Arg(10000)->Arg(1000000)

VEXA_MATCH_BENCH(Floating);
VEXA_MATCH_BENCH(Anchored);
VEXA_MATCH_BENCH(ByteRun);
VEXA_MATCH_BENCH(SampledFloating);
VEXA_MATCH_BENCH(SampledAnchored);

}  // namespace
}  // namespace vexa::bench

BENCHMARK_MAIN();
