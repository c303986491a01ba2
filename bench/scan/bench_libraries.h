// Synthetic signature libraries and files for the scan benchmarks, written
// with the library writer so they go through the real loader.
#ifndef VEXA_BENCH_SCAN_BENCH_LIBRARIES_H
#define VEXA_BENCH_SCAN_BENCH_LIBRARIES_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "library/library_format.h"
#include "library/library_writer.h"

namespace vexa::bench {

enum class TableKind { Floating, Anchored, ByteRun, SampledFloating, SampledAnchored };

// count signatures of one kind (groups of one member for the sampled maps),
// none of which occurs in files made by RandomFile with a different seed.
//   anchored offsets: uniform over 0..32767
//   byte runs: offsets uniform over 0..1 MiB, 4..32 bytes long
// extraKey, when given, adds one group of four members under that key, so a
// file carrying it walks a group.
std::vector<std::uint8_t> MakeLibrary(TableKind kind, std::size_t count, std::uint32_t seed,
                                      const library::SampleKey* extraKey = nullptr);

// count signatures mixed as a real library might hold them: 40% floating,
// 20% anchored, 20% byte runs, 10% each of the two sampled kinds.
std::vector<std::uint8_t> MakeMixedLibrary(std::size_t count, std::uint32_t seed);

std::vector<std::uint8_t> RandomFile(std::size_t size, std::uint32_t seed);
library::SampleKey SampleKeyOf(const std::vector<std::uint8_t>& file);

}  // namespace vexa::bench

#endif
