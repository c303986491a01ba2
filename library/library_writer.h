// Writes signature library files: header records, every record type and
// group kind, profile flags, several blocks, scrambling. Used by the library
// tool, the tests, the fuzz corpus and the benchmarks.
//
//   LibraryWriter w;
//   w.Header(7, "desc", "2004-06-01")
//    .FloatingPatterns({{1, PatternOf("..."), "Trojan.A"}})
//    .NextBlock()
//    .ByteRuns({{0, 0, {'M', 'Z'}, "Trojan.B"}});
//   LibraryImage image = w.Build();
//
// Broken files for tests: Raw() puts arbitrary bytes into a block's content,
// the declared counts can differ from the entries given, and the image
// helpers below damage a built file (magic, length word, truncation).
#ifndef VEXA_LIBRARY_LIBRARY_WRITER_H
#define VEXA_LIBRARY_LIBRARY_WRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_format.h"

namespace vexa::library {

using Pattern = std::array<std::uint8_t, kPatternLength>;

// 64 bytes: the text's bytes, repeated as needed (an empty text gives zeros).
Pattern PatternOf(std::string_view text);

struct PatternSpec {
  std::uint8_t flag = 0;
  Pattern pattern{};
  std::string name;
};

struct AnchoredSpec {
  std::uint8_t flag = 0;
  Pattern pattern{};
  std::int16_t offset = 0;
  std::string name;
};

struct ByteRunSpec {
  std::uint8_t flag = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> run;
  std::string name;
};

template <typename Member>
struct GroupSpec {
  SampleKey key{};
  std::vector<Member> members;
  // The member count written; the number of members when unset.
  std::optional<std::int8_t> declaredMembers;
};
using FloatingGroupSpec = GroupSpec<PatternSpec>;
using AnchoredGroupSpec = GroupSpec<AnchoredSpec>;

// Entry bytes exactly as they stand in a file (name and NUL included).
std::vector<std::uint8_t> EncodeEntry(const PatternSpec& e);
std::vector<std::uint8_t> EncodeEntry(const AnchoredSpec& e);
std::vector<std::uint8_t> EncodeEntry(const ByteRunSpec& e);

struct LibraryImage {
  std::vector<std::uint8_t> bytes;       // the file, scrambled
  std::vector<std::size_t> blockOffsets;  // where each block's magic stands
};

class LibraryWriter {
 public:
  // Each call appends one record to the current block. `declared`, when
  // given, is the count written instead of the number of items.
  LibraryWriter& Header(std::int32_t version, std::string_view description, std::string_view releaseDate);
  LibraryWriter& FloatingPatterns(const std::vector<PatternSpec>& entries, std::optional<std::int16_t> declared = {});
  LibraryWriter& AnchoredPatterns(const std::vector<AnchoredSpec>& entries, std::optional<std::int16_t> declared = {});
  LibraryWriter& ByteRuns(const std::vector<ByteRunSpec>& entries, std::optional<std::int16_t> declared = {});
  LibraryWriter& SampledFloatingGroups(const std::vector<FloatingGroupSpec>& groups,
                                       std::optional<std::int16_t> declared = {});
  LibraryWriter& SampledAnchoredGroups(const std::vector<AnchoredGroupSpec>& groups,
                                       std::optional<std::int16_t> declared = {});
  // Bytes appended to the current block's content as they are.
  LibraryWriter& Raw(const std::vector<std::uint8_t>& bytes);
  // Ends the current block; later records go into a new one.
  LibraryWriter& NextBlock();

  // The unscrambled contents of the blocks so far (after the length word).
  const std::vector<std::vector<std::uint8_t>>& Blocks() const { return blocks_; }

  // Each block's content is padded with zeros to whole words.
  LibraryImage Build() const;

 private:
  std::vector<std::uint8_t>& Current();
  void Record(RecordType type);

  std::vector<std::vector<std::uint8_t>> blocks_{1};
};

// Damage helpers over a built image.
void BreakMagic(LibraryImage& image, std::size_t block);
void SetBlockLength(LibraryImage& image, std::size_t block, std::uint32_t length);

}  // namespace vexa::library

#endif
