// The record reader: walks the blocks of a library file, unscrambles each in
// place and reports its records to a visitor. The table loader and the
// library tool both read files through it, so they agree on every rule.
//
// Blocks: a block starts with the magic and its length word B; B must be a
// multiple of 4, at least 4, and the block must lie wholly in the buffer, or
// the file ends there quietly, as it does at a block without the magic.
//
// Records: a 24-bit window of the last three bytes read, cleared at each
// block start, finds the marker FC EB DA. A marker whose type byte would be
// at or past the block end ends the block. A byte that is no record type is
// not a record: the scan goes on with that byte, which may begin a marker.
// After a record the scan resumes right behind it, even when the record ran
// over the block end (the next block then starts where the scan stopped);
// the window keeps the marker, which cannot match again.
//
// Failure: a record whose contents run past the end of the buffer, or a
// visitor answering false, ends the read at once. Nothing outside the
// buffer is ever read.
#ifndef VEXA_LIBRARY_RECORD_READER_H
#define VEXA_LIBRARY_RECORD_READER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/library_format.h"

namespace vexa::library {

struct HeaderRecord {
  std::int32_t version = 0;
  std::string_view description;  // in the buffer, NUL not included
  std::string_view releaseDate;
};

// Every callback may answer false to fail the read (the loader does when
// memory runs out). Offsets are positions in the buffer.
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  virtual bool OnBlockStart(std::size_t /*offset*/, std::uint32_t /*length*/) { return true; }
  // `stop` is where the record scan of the block stopped: the block end, or
  // further when the last record ran over it.
  virtual bool OnBlockEnd(std::size_t /*offset*/, std::size_t /*stop*/) { return true; }
  // `offset` is where the record's marker stands.
  virtual bool OnHeader(std::size_t /*offset*/, const HeaderRecord& /*header*/) { return true; }
  // Types 0x05, 0x06, 0xAA: the declared count, before any entry is read.
  virtual bool OnEntryRecord(std::size_t /*offset*/, RecordType /*type*/, std::int16_t /*count*/) { return true; }
  virtual bool OnEntry(PatternEntry) { return true; }
  virtual bool OnEntry(AnchoredEntry) { return true; }
  virtual bool OnEntry(ByteRunEntry) { return true; }
  // Types 0x16, 0x17: the group count, then each group with its members.
  virtual bool OnGroupRecord(std::size_t /*offset*/, RecordType /*type*/, std::int16_t /*groups*/) { return true; }
  virtual bool OnGroupStart(const std::uint8_t* /*key*/, std::int8_t /*members*/) { return true; }
  virtual bool OnGroupMember(PatternEntry) { return true; }
  virtual bool OnGroupMember(AnchoredEntry) { return true; }
  virtual bool OnGroupEnd() { return true; }
};

enum class ReadEnd {
  EndOfBuffer,  // the last block ended exactly at the end
  NoMagic,      // a block does not begin with the magic (an empty file too)
  BadLength,    // a length word that is not a whole block inside the buffer
  RecordPastEnd,
  Rejected,     // a visitor answered false
};

struct ReadResult {
  ReadEnd end = ReadEnd::EndOfBuffer;
  std::size_t position = 0;  // where the read stopped, or the failing record's marker
  std::size_t blocks = 0;    // blocks whose record scan began
  // Bytes of blocks that no record holds (the format ignores them), beyond
  // each block's length word and its padding to a whole word: a marker
  // damaged in the middle of a block hides the record behind it so.
  std::size_t ignored = 0;
  std::size_t first_ignored = 0;  // where the first of them stands
  bool Failed() const { return end == ReadEnd::RecordPastEnd || end == ReadEnd::Rejected; }
};

const char* DescribeReadEnd(ReadEnd end);

// Reads buffer[0..size), unscrambling block after block in place.
ReadResult ReadLibrary(std::uint8_t* buffer, std::size_t size, RecordVisitor& visitor);

}  // namespace vexa::library

#endif
