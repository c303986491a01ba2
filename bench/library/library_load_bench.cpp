// Loading a library of N entries, against the floor of copying the file into
// a buffer and unscrambling it; and what a floating-pattern miss costs as the
// table grows. Memory: peak heap in use during a load beyond the file buffer,
// counted by the global allocation functions below.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>

#include "library/library_state.h"
#include "library/library_writer.h"

namespace {

// Bytes asked for and not yet freed, and the highest that count has been since Load last reset
// g_peak. The 16-byte headers added below are not counted.
std::atomic<std::size_t> g_inUse{0}, g_peak{0};

}  // namespace

// Each block carries its size in a 16-byte header in front of the pointer handed out, because the
// plain delete is not told the size. A header of 16 bytes, not 8, keeps the alignment malloc gave,
// up to 16.
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  // The atomic += returns the new total, so now is the level this very allocation reached even
  // when other threads allocate at the same time.
  const std::size_t now = g_inUse += n;
  std::size_t peak = g_peak.load();
  // Raises g_peak to now unless it is already as high. A failed exchange reloads peak with the
  // current value, so the loop ends once this thread or another has stored a peak of at least now.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
// Steps back to the header to learn the size, which must be read before the block is freed. Null
// has no header, hence the early return.
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* base = static_cast<char*>(p) - 16;
  g_inUse -= *static_cast<std::size_t*>(base);
  std::free(base);
}
// The array and sized forms all go through the one pair above, so every block they handle has the
// header. The size passed by the sized forms is not needed.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace vexa::library;

// A mix like a real library: mostly floating patterns, then anchored
// patterns, byte runs and sampled groups of five members; every third entry
// flagged.
const std::vector<std::uint8_t>& LibraryFile(int entries) {
  // Built once per entry count and kept, so the benchmarks that use the same count share one file.
  // References to map elements stay valid when later counts are inserted.
  static std::map<int, std::vector<std::uint8_t>> files;
  auto& file = files[entries];
  if (!file.empty()) return file;
  // Seeded with the count, so a given count yields the same bytes in every run.
  std::mt19937 random(entries);
  const auto pattern = [&] {
    Pattern p;
    for (auto& b : p) b = static_cast<std::uint8_t>(random());
    return p;
  };
  LibraryWriter w;
  w.Header(1, "bench", "2004-06-01");
  std::vector<PatternSpec> floating;
  std::vector<AnchoredSpec> anchored;
  std::vector<ByteRunSpec> runs;
  std::vector<FloatingGroupSpec> groups;
  // Writes out and empties each batch that has reached its limit or, with all set, each one that
  // still holds something; an empty batch never makes a record. Called after every entry, so no
  // batch outgrows its limit.
  const auto flush = [&](bool all) {
    if (floating.size() >= 30000 || (all && !floating.empty())) w.FloatingPatterns(floating), floating.clear();
    if (anchored.size() >= 30000 || (all && !anchored.empty())) w.AnchoredPatterns(anchored), anchored.clear();
    if (runs.size() >= 30000 || (all && !runs.empty())) w.ByteRuns(runs), runs.clear();
    if (groups.size() >= 6000 || (all && !groups.empty())) w.SampledFloatingGroups(groups), groups.clear();
  };
  for (int i = 0; i < entries; ++i) {
    const std::uint8_t flag = i % 3 == 0;
    const std::string name = "Trojan.Bench." + std::to_string(i);
    // Of every ten entries six are floating, two anchored, one a byte run and one a group member:
    // 10000 entries give 6000, 2000, 1000 and 1000, the last in 200 groups.
    switch (i % 10) {
      case 0: case 1: case 2: case 3: case 4: case 5:
        floating.push_back({flag, pattern(), name});
        break;
      case 6: case 7:
        // The remainder is at most 32767, so the cast to a signed 16-bit offset cannot turn it
        // negative.
        anchored.push_back({flag, pattern(), static_cast<std::int16_t>(random() % 32768), name});
        break;
      case 8: {
        std::vector<std::uint8_t> run(8 + random() % 24);
        for (auto& b : run) b = static_cast<std::uint8_t>(random());
        runs.push_back({flag, static_cast<std::uint32_t>(random() % 524288), run, name});
        break;
      }
      default:
        if (groups.empty() || groups.back().members.size() == 5) {
          groups.emplace_back();
          for (auto& b : groups.back().key) b = static_cast<std::uint8_t>(random());
        }
        groups.back().members.push_back({flag, pattern(), name});
    }
    flush(false);
  }
  flush(true);
  file = w.Build().bytes;
  return file;
}

void ReadAndUnscramble(benchmark::State& state) {
  const auto& file = LibraryFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[file.size()]);
    std::memcpy(buffer.get(), file.data(), file.size());
    // The length counts its own four bytes but not the four before it. With p at 0 and a length of
    // 100, Unscramble gets 25 words from byte 4 and the next record starts at 104. It is read
    // before Unscramble runs over the same bytes.
    for (std::size_t p = 0; p + 8 <= file.size();) {
      const std::uint32_t length = LoadU32(buffer.get() + p + 4);
      Unscramble(buffer.get() + p + 4, length / 4);
      p += 4 + length;
    }
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void Load(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const auto& file = LibraryFile(entries);
  std::size_t beyond = 0;
  for (auto _ : state) {
    LibraryState library;
    // Taken after the LibraryState is constructed, so only what LoadBytes allocates is measured.
    // Lowering g_peak to this level forgets the peaks of earlier iterations and of building the
    // file.
    const std::size_t before = g_inUse;
    g_peak = before;
    const ParseOutcome out = library.LoadBytes("bench.lib", file.data(), file.size());
    if (!out.added || library.Values().total != entries) state.SkipWithError("load failed");
    // The loader's file buffer is taken off as the part that any load needs. Each iteration
    // overwrites the value, so the last one is reported.
    beyond = g_peak - before - file.size();
    // Keeps the cost of freeing the tables out of the load time.
    state.PauseTiming();
    library.Unload();
    state.ResumeTiming();
  }
  // The rate is entries times iterations over time, and kInvert makes it seconds per entry: a
  // million entries in 0.2 s give 2e-7, or 200 ns.
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
  state.counters["peak_bytes_per_entry"] = static_cast<double>(beyond) / entries;
}

// One small-file window scan's worth of lookups (3052) of random windows.
void FloatingMisses(benchmark::State& state) {
  LibraryState library;
  const auto& file = LibraryFile(static_cast<int>(state.range(0)));
  library.LoadBytes("bench.lib", file.data(), file.size());
  // The last lookup starts at byte 3051 of 3116, which leaves it 65 bytes to read.
  std::vector<std::uint8_t> window(3052 + 64);
  // The seed must differ from the entry counts that seed LibraryFile. With the same seed the
  // window would begin with the bytes of the first floating pattern and the first lookup would
  // hit.
  std::mt19937 random(5);
  for (auto& b : window) b = static_cast<std::uint8_t>(random());
  const FloatingPatternSet& set = library.Profiles().full.floating;
  for (auto _ : state) {
    int found = 0;
    for (std::size_t j = 0; j < 3052; ++j) found += set.Find(window.data() + j) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.counters["ns_per_lookup"] =
      benchmark::Counter(3052, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The benchmark's argument counts entries of all kinds; of 10 entries only 6 are floating.
  state.counters["floating_entries"] = static_cast<double>(set.Size());
}

BENCHMARK(ReadAndUnscramble)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatingMisses)->Arg(10)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
