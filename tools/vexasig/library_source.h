// A signature library as its author writes it: blocks of records in file
// order, each entry with its own profile flag. The text source, a library
// file and the dump all pass through this one model.
#ifndef VEXA_TOOLS_VEXASIG_LIBRARY_SOURCE_H
#define VEXA_TOOLS_VEXASIG_LIBRARY_SOURCE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::vexasig {

enum class RecordKind {
  Header,           // type 0x00
  Floating,         // type 0x05
  Anchored,         // type 0x06
  SampledFloating,  // type 0x16
  SampledAnchored,  // type 0x17
  ByteRun,          // type 0xAA
};

// The source keyword of a record kind ("floating", "sampled-anchored", ...).
const char* RecordKeyword(RecordKind kind);

struct SourceEntry {
  std::uint8_t flag = 0;            // 0: full profile only; else both profiles
  std::int64_t offset = 0;          // anchored: signed 16-bit; byte run: unsigned 32-bit
  std::vector<std::uint8_t> bytes;  // 64 for patterns; any length up to 65535 for runs
  std::string name;                 // detection name, no NUL
  int line = 0;                     // source line, 0 when read from a library file
};

using SampleKeyBytes = std::array<std::uint8_t, 5>;

struct SourceGroup {
  SampleKeyBytes key{};
  std::vector<SourceEntry> members;
  int line = 0;
};

struct SourceRecord {
  RecordKind kind = RecordKind::Header;
  int line = 0;
  // Header only.
  std::int32_t version = 0;
  std::string description;
  std::string releaseDate;
  // Floating, anchored and byte-run records.
  std::vector<SourceEntry> entries;
  // The two sampled group kinds.
  std::vector<SourceGroup> groups;
};

struct SourceBlock {
  std::vector<SourceRecord> records;
  int line = 0;
};

struct LibrarySource {
  std::vector<SourceBlock> blocks;
};

// Same blocks, records, entries and bytes; source lines are not compared.
bool SameContent(const LibrarySource& a, const LibrarySource& b);

// Limits of the file format that a source must keep.
inline constexpr std::size_t kPatternLength = 64;
inline constexpr std::size_t kMaxRecordCount = 32767;  // entries or groups, signed 16-bit
inline constexpr std::size_t kMaxGroupMembers = 127;   // signed 8-bit
inline constexpr std::size_t kMaxRunLength = 65535;    // unsigned 16-bit
inline constexpr std::int64_t kMinAnchoredOffset = -32768;
inline constexpr std::int64_t kMaxAnchoredOffset = 32767;
inline constexpr std::int64_t kMaxRunOffset = 0xFFFFFFFFll;

}  // namespace vexa::vexasig

#endif
