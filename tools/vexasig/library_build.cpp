/*
 * Walks a LibrarySource in file order and feeds it to a LibraryWriter, which produces the bytes.
 * WriteRecord picks the writer call for each record's kind, and Entries and Groups convert the
 * source entries into the spec type that call takes. Nothing is checked on the way: the narrowing
 * casts and the fixed pattern size rely on limits the source must already keep.
 */
#include "tools/vexasig/library_build.h"

#include <algorithm>

#include "library/library_writer.h"

namespace vexa::vexasig {
namespace {

using library::AnchoredSpec;
using library::ByteRunSpec;
using library::PatternSpec;

// The copy stops at the pattern's size, so longer input cannot overrun it, and shorter input
// leaves zeros at the end.
library::Pattern PatternBytes(const SourceEntry& e) {
  library::Pattern p{};
  std::copy_n(e.bytes.begin(), std::min(e.bytes.size(), p.size()), p.begin());
  return p;
}

PatternSpec Floating(const SourceEntry& e) { return {e.flag, PatternBytes(e), e.name}; }

// The cast keeps the value only for offsets in -32768..32767; 40000 would turn into -25536.
AnchoredSpec Anchored(const SourceEntry& e) {
  return {e.flag, PatternBytes(e), static_cast<std::int16_t>(e.offset), e.name};
}

// Here the offset must lie in 0..0xFFFFFFFF, as the cast to 32 bits drops anything above.
ByteRunSpec ByteRun(const SourceEntry& e) { return {e.flag, static_cast<std::uint32_t>(e.offset), e.bytes, e.name}; }

// Keeps the order of the entries; Def names the spec type that convert returns.
template <typename Def, typename Convert>
std::vector<Def> Entries(const std::vector<SourceEntry>& entries, Convert convert) {
  std::vector<Def> out;
  out.reserve(entries.size());
  for (const SourceEntry& e : entries) out.push_back(convert(e));
  return out;
}

template <typename Member, typename Convert>
std::vector<library::GroupSpec<Member>> Groups(const std::vector<SourceGroup>& groups, Convert convert) {
  std::vector<library::GroupSpec<Member>> out;
  for (const SourceGroup& g : groups) {
    library::GroupSpec<Member> def;
    def.key = g.key;
    def.members = Entries<Member>(g.members, convert);
    out.push_back(std::move(def));
  }
  return out;
}

// Only the fields that belong to the record's kind are read, so entries put in a sampled record,
// or groups in a plain one, would be left out without a message.
void WriteRecord(library::LibraryWriter& w, const SourceRecord& r) {
  switch (r.kind) {
    case RecordKind::Header: w.Header(r.version, r.description, r.releaseDate); break;
    case RecordKind::Floating: w.FloatingPatterns(Entries<PatternSpec>(r.entries, Floating)); break;
    case RecordKind::Anchored: w.AnchoredPatterns(Entries<AnchoredSpec>(r.entries, Anchored)); break;
    case RecordKind::ByteRun: w.ByteRuns(Entries<ByteRunSpec>(r.entries, ByteRun)); break;
    case RecordKind::SampledFloating: w.SampledFloatingGroups(Groups<PatternSpec>(r.groups, Floating)); break;
    case RecordKind::SampledAnchored: w.SampledAnchoredGroups(Groups<AnchoredSpec>(r.groups, Anchored)); break;
  }
}

}  // namespace

std::vector<std::uint8_t> BuildLibrary(const LibrarySource& source) {
  library::LibraryWriter writer;
  for (std::size_t i = 0; i < source.blocks.size(); ++i) {
    // Called between blocks only: three blocks make two calls, and an empty source makes none.
    if (i > 0) writer.NextBlock();
    for (const SourceRecord& r : source.blocks[i].records) WriteRecord(writer, r);
  }
  return writer.Build().bytes;
}

}  // namespace vexa::vexasig
