// The table sizes and Total come from loading the file into a fresh library
// state, the loader's own code, so duplicates and dropped groups count as
// the engine counts them.
#include "tools/vexasig/library_info.h"

#include <cstdio>
#include <set>

#include "library/library_check.h"
#include "library/library_state.h"
#include "tools/vexasig/library_reading.h"
#include "tools/vexasig/source_printer.h"

namespace vexa::vexasig {
namespace {

// Collects the distinct sample keys of one record kind. It must be a set: a key used by two
// groups, even in different blocks, would otherwise have its members counted twice in Members.
std::set<SampleKeyBytes> KeysOf(const LibrarySource& source, RecordKind kind) {
  std::set<SampleKeyBytes> keys;
  for (const SourceBlock& b : source.blocks)
    for (const SourceRecord& r : b.records)
      if (r.kind == kind)
        for (const SourceGroup& g : r.groups) keys.insert(g.key);
  return keys;
}

// Sums the members held under the given keys. The sizes come from the loaded table, not from the
// source model, so the result is what the loader kept rather than what the file lists.
template <typename Map>
std::size_t Members(const Map& map, const std::set<SampleKeyBytes>& keys) {
  std::size_t n = 0;
  for (const SampleKeyBytes& key : keys) n += map.Find(key.data()).size();
  return n;
}

void Row(std::string& out, const char* label, std::size_t full, std::size_t flagged) {
  char line[96];
  // The widths line up with the "tables:" heading in DescribeLibrary, so change them together.
  // Labels longer than 26 characters would push the numbers out of their columns.
  std::snprintf(line, sizeof line, "  %-26s %8zu %8zu\n", label, full, flagged);
  out += line;
}

std::string RecordCounts(const LibrarySource& source) {
  // A new RecordKind must be added here, or its records go missing from the report without notice.
  const RecordKind kinds[] = {RecordKind::Header, RecordKind::Floating, RecordKind::Anchored,
                              RecordKind::SampledFloating, RecordKind::SampledAnchored, RecordKind::ByteRun};
  std::string out;
  for (RecordKind kind : kinds) {
    std::size_t n = 0;
    for (const SourceBlock& b : source.blocks)
      for (const SourceRecord& r : b.records) n += r.kind == kind;
    // Kinds without records are listed too, with 0. The number counts records, not entries: one
    // floating record with 50 patterns adds 1.
    out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + RecordKeyword(kind);
  }
  return out;
}

}  // namespace

// Goes through the file twice: ReadLibraryFile shows what the records say, LoadBytes what the
// loader makes of them. The blocks, ends and records lines come from the first; the header,
// tables, Total and load lines from the second.
std::string DescribeLibrary(const std::string& fileName, const std::vector<std::uint8_t>& file) {
  LibraryReading reading = ReadLibraryFile(file);
  library::LibraryState state;
  library::ParseOutcome load = state.LoadBytes(fileName, file.data(), file.size());
  // Both references point into `state`, so it must outlive their use below.
  const library::LibraryValues& values = state.Values();
  const library::ProfilePair& p = state.Profiles();

  std::string out = "file: " + fileName + ", " + std::to_string(file.size()) + " bytes\n";
  out += "blocks: " + std::to_string(reading.read.blocks) + "\n";
  out += "ends: " + library::DescribeEnd(reading.read) + "\n";
  out += "records: " + RecordCounts(reading.source) + "\n";
  out += "header: version " + std::to_string(values.version) + ", description " + QuoteText(values.description) +
         ", release date " + QuoteText(values.releaseDate) + "\n";
  out += "tables:                          full  flagged\n";
  // Each sampled table is asked only for keys from records of its own kind, hence two sets.
  const auto floatingKeys = KeysOf(reading.source, RecordKind::SampledFloating);
  const auto anchoredKeys = KeysOf(reading.source, RecordKind::SampledAnchored);
  Row(out, "sampled-floating groups", p.full.sampledFloating.Size(), p.flagged.sampledFloating.Size());
  Row(out, "sampled-floating members", Members(p.full.sampledFloating, floatingKeys),
      Members(p.flagged.sampledFloating, floatingKeys));
  Row(out, "floating patterns", p.full.floating.Size(), p.flagged.floating.Size());
  Row(out, "sampled-anchored groups", p.full.sampledAnchored.Size(), p.flagged.sampledAnchored.Size());
  Row(out, "sampled-anchored members", Members(p.full.sampledAnchored, anchoredKeys),
      Members(p.flagged.sampledAnchored, anchoredKeys));
  Row(out, "anchored patterns", p.full.anchored.Size(), p.flagged.anchored.Size());
  Row(out, "byte runs", p.full.byteRuns.Size(), p.flagged.byteRuns.Size());
  out += "Total: " + std::to_string(values.total) + "\n";
  // Failure is tested before `added`, so a failed load is never reported as one that merely adds
  // nothing.
  if (load.read.Failed())
    out += "load: fails, " + std::string(library::DescribeReadEnd(load.read.end)) + " at offset " +
           std::to_string(load.read.position) + "; nothing of this file stays in the tables\n";
  else if (load.added)
    out += "load: succeeds\n";
  else
    out += "load: adds nothing (no block raised Total)\n";
  return out;
}

}  // namespace vexa::vexasig
