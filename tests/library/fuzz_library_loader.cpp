// Arbitrary bytes through the whole portable load path (blocks, unscrambling,
// record scan, table inserts, failure clean-up), then lookups through every
// table with keys taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "library/library_state.h"

namespace {

using namespace vexa::library;

// Keeps the lookups from being optimised away.
volatile std::size_t g_sink = 0;

void Query(const SignatureProfile& p, const std::uint8_t* probe, std::size_t n) {
  std::uint8_t key[kPatternLength] = {};
  std::memcpy(key, probe, n < sizeof key ? n : sizeof key);
  std::size_t sink = 0;
  if (PatternEntry e = p.floating.Find(key)) sink += std::strlen(e.Name());
  for (PatternEntry e : p.sampledFloating.Find(key)) sink += e.Flag() + std::strlen(e.Name());
  for (AnchoredEntry e : p.sampledAnchored.Find(key)) sink += static_cast<std::size_t>(e.Offset()) + std::strlen(e.Name());
  for (const auto& g : p.anchored.Offsets())
    if (AnchoredEntry e = p.anchored.Find(g, key)) sink += std::strlen(e.Name());
  for (const auto& g : p.byteRuns.Groups())
    if (g.length <= sizeof key)
      if (ByteRunEntry e = p.byteRuns.Find(g, key)) sink += std::strlen(e.Name());
  for (ByteRunEntry e : p.byteRuns.InWalkOrder()) sink += e.Length() + std::strlen(e.Name());
  for (AnchoredEntry e : p.anchored.InWalkOrder()) sink += std::strlen(e.Name());
  g_sink = g_sink + sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LibraryState state;
  // The whole input, then its first half (which often fails part-way while
  // the first copy's entries are in the tables and must stay), then the whole
  // again, meeting every key of the first: duplicates throughout.
  state.LoadBytes("one", data, size);
  state.LoadBytes("half", data, size / 2);
  state.LoadBytes("two", data, size);
  for (const LoadedLibrary& f : state.Files())
    for (std::size_t at = 0; at < f.size; at += 97) {
      Query(state.Profiles().full, f.buffer.get() + at, f.size - at);
      Query(state.Profiles().flagged, f.buffer.get() + at, f.size - at);
    }
  Query(state.Profiles().full, data, size);
  return 0;
}
