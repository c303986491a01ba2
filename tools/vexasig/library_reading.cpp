/*
 * Rebuilds the source model from a library file's bytes. ReadLibraryFile runs the record reader
 * over the file, and the reader calls SourceCollector for each block, record, group and entry it
 * meets. The collector appends each to the last element of the level above, so the model grows in
 * file order. What was collected before the reader stopped stays in the result, next to the
 * ReadResult that says how the reading ended.
 */
#include "tools/vexasig/library_reading.h"

namespace vexa::vexasig {
namespace {

using library::AnchoredEntry;
using library::ByteRunEntry;
using library::PatternEntry;
using library::RecordType;

// The return after the switch serves a value outside the enum; the cases have no default, so a
// compiler can warn when a new type is not handled.
RecordKind KindOf(RecordType type) {
  switch (type) {
    case RecordType::Header: return RecordKind::Header;
    case RecordType::FloatingPattern: return RecordKind::Floating;
    case RecordType::AnchoredPattern: return RecordKind::Anchored;
    case RecordType::SampledFloatingGroup: return RecordKind::SampledFloating;
    case RecordType::SampledAnchoredGroup: return RecordKind::SampledAnchored;
    case RecordType::ByteRun: return RecordKind::ByteRun;
  }
  return RecordKind::Header;
}

// Copies the pattern and the name, because the pointers given are not kept and the entry has to
// outlive the file's buffer. The line number stays 0, as there is no source line.
SourceEntry FromPattern(std::uint8_t flag, const std::uint8_t* pattern, const char* name) {
  SourceEntry e;
  e.flag = flag;
  e.bytes.assign(pattern, pattern + library::kPatternLength);
  e.name = name;
  return e;
}

SourceEntry From(PatternEntry p) { return FromPattern(p.Flag(), p.Pattern(), p.Name()); }

SourceEntry From(AnchoredEntry a) {
  SourceEntry e = FromPattern(a.Flag(), a.Pattern(), a.Name());
  e.offset = a.Offset();
  return e;
}

// Unlike a pattern, a run has its own length, so the copy takes Length() bytes and not a fixed
// count.
SourceEntry From(ByteRunEntry r) {
  SourceEntry e;
  e.flag = r.Flag();
  e.offset = r.Offset();
  e.bytes.assign(r.Run(), r.Run() + r.Length());
  e.name = r.Name();
  return e;
}

// Depends on the order of the calls: a block start before its records, a record before its entries
// or groups, a group before its members. The back() calls have no check for an empty list.
class SourceCollector : public library::RecordVisitor {
 public:
  explicit SourceCollector(LibraryReading& out) : out_(out) {}

  bool OnBlockStart(std::size_t, std::uint32_t) override {
    out_.source.blocks.emplace_back();
    return true;
  }
  bool OnHeader(std::size_t, const library::HeaderRecord& h) override {
    SourceRecord& r = NewRecord(RecordKind::Header);
    r.version = h.version;
    r.description = std::string(h.description);
    r.releaseDate = std::string(h.releaseDate);
    return true;
  }
  // The record is added even when its count is negative, and only the mark tells that a rebuild
  // will declare something else: the source can state a count only by the number of entries it
  // lists.
  bool OnEntryRecord(std::size_t, RecordType type, std::int16_t count) override {
    NewRecord(KindOf(type));
    if (count < 0) out_.countsDiffer = true;
    return true;
  }
  bool OnEntry(PatternEntry e) override { return Add(From(e)); }
  bool OnEntry(AnchoredEntry e) override { return Add(From(e)); }
  bool OnEntry(ByteRunEntry e) override { return Add(From(e)); }
  bool OnGroupRecord(std::size_t, RecordType type, std::int16_t groups) override {
    NewRecord(KindOf(type));
    if (groups < 0) out_.countsDiffer = true;
    return true;
  }
  // The member count is a signed byte, so a negative one is marked just as for records.
  bool OnGroupStart(const std::uint8_t* key, std::int8_t members) override {
    SourceGroup g;
    std::copy(key, key + library::kSampleKeyLength, g.key.begin());
    Record().groups.push_back(std::move(g));
    if (members < 0) out_.countsDiffer = true;
    return true;
  }
  bool OnGroupMember(PatternEntry e) override { return AddMember(From(e)); }
  bool OnGroupMember(AnchoredEntry e) override { return AddMember(From(e)); }

 private:
  // Returns the record in place, so OnHeader can fill it after the append. The reference holds
  // only until the next record is added, since the vector may then move.
  SourceRecord& NewRecord(RecordKind kind) {
    out_.source.blocks.back().records.emplace_back();
    Record().kind = kind;
    return Record();
  }
  // The newest record of the newest block, which is the one the reader is in.
  SourceRecord& Record() { return out_.source.blocks.back().records.back(); }
  bool Add(SourceEntry e) {
    Record().entries.push_back(std::move(e));
    return true;
  }
  bool AddMember(SourceEntry e) {
    Record().groups.back().members.push_back(std::move(e));
    return true;
  }

  // Refers to the caller's object, which must outlive the collector; in ReadLibraryFile both are
  // locals and the reading is declared first.
  LibraryReading& out_;
};

}  // namespace

// Takes the file by value; the buffer ends with this call, which is why the entries hold copies.
LibraryReading ReadLibraryFile(std::vector<std::uint8_t> file) {
  LibraryReading out;
  SourceCollector collector(out);
  out.read = library::ReadLibrary(file.data(), file.size(), collector);
  return out;
}

}  // namespace vexa::vexasig
