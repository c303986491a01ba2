/*
 * Holds the names of the record kinds and the comparison of two sources. SameContent goes down
 * from blocks to records to entries, stops at the first difference and depends on order at each
 * level.
 */
#include "tools/vexasig/library_source.h"

namespace vexa::vexasig {

// The parser matches these words and the reports print them, so a change here alters the source
// format. ParseLine tests for hex bytes first, so a keyword made only of the letters a to f would
// never be recognised.
const char* RecordKeyword(RecordKind kind) {
  switch (kind) {
    case RecordKind::Header: return "header";
    case RecordKind::Floating: return "floating";
    case RecordKind::Anchored: return "anchored";
    case RecordKind::SampledFloating: return "sampled-floating";
    case RecordKind::SampledAnchored: return "sampled-anchored";
    case RecordKind::ByteRun: return "byterun";
  }
  return "?";
}

namespace {

// Equal sizes are checked first, so the loop can index both lists with i.
bool SameEntries(const std::vector<SourceEntry>& a, const std::vector<SourceEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].flag != b[i].flag || a[i].offset != b[i].offset || a[i].bytes != b[i].bytes || a[i].name != b[i].name)
      return false;
  }
  return true;
}

// Compares the fields of all kinds without looking at which are in use; those a kind does not use
// keep their defaults and so match.
bool SameRecord(const SourceRecord& a, const SourceRecord& b) {
  if (a.kind != b.kind || a.version != b.version || a.description != b.description ||
      a.releaseDate != b.releaseDate || !SameEntries(a.entries, b.entries) || a.groups.size() != b.groups.size())
    return false;
  for (std::size_t i = 0; i < a.groups.size(); ++i) {
    if (a.groups[i].key != b.groups[i].key || !SameEntries(a.groups[i].members, b.groups[i].members)) return false;
  }
  return true;
}

}  // namespace

bool SameContent(const LibrarySource& a, const LibrarySource& b) {
  if (a.blocks.size() != b.blocks.size()) return false;
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    const auto& ra = a.blocks[i].records;
    const auto& rb = b.blocks[i].records;
    if (ra.size() != rb.size()) return false;
    for (std::size_t j = 0; j < ra.size(); ++j)
      if (!SameRecord(ra[j], rb[j])) return false;
  }
  return true;
}

}  // namespace vexa::vexasig
