/*
 * Builds a signature library image in memory, in the layout ReadLibrary takes apart. Records are
 * appended in the clear to the last of a list of blocks, and the append methods return the writer
 * so that calls chain. Framing, padding and scrambling wait until Build, which leaves the blocks
 * as they are, so a writer can take more records and be built again. The damage helpers work on
 * the finished image and find a block through the offsets Build noted.
 */
#include "library/library_writer.h"

#include <cstring>

namespace vexa::library {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<std::uint8_t>(u));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  StoreU32(b, v);
  out.insert(out.end(), b, b + 4);
}

// The NUL is the only end mark and no length is written, so the text must not hold one itself.
void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A declared count wins even when it disagrees with the list: two entries declared as 5 follow a
// count of 5. The field is signed 16-bit, so an undeclared count fits lists of up to 32767 items.
template <typename T>
std::int16_t CountOf(const std::vector<T>& items, std::optional<std::int16_t> declared) {
  return declared ? *declared : static_cast<std::int16_t>(items.size());
}

// Members use the same encoding as stand-alone entries. The count is one signed byte, so it fits
// up to 127 members.
template <typename Member>
void PutGroups(std::vector<std::uint8_t>& out, const std::vector<GroupSpec<Member>>& groups) {
  for (const GroupSpec<Member>& g : groups) {
    out.insert(out.end(), g.key.begin(), g.key.end());
    const std::int8_t members = g.declaredMembers ? *g.declaredMembers : static_cast<std::int8_t>(g.members.size());
    out.push_back(static_cast<std::uint8_t>(members));
    for (const Member& m : g.members) Append(out, EncodeEntry(m));
  }
}

}  // namespace

Pattern PatternOf(std::string_view text) {
  Pattern p{};
  // The modulo repeats the text: for "abc", index 63 takes text[0], 'a'. A longer text is cut, and
  // the test for an empty one keeps the modulo from dividing by zero.
  for (std::size_t i = 0; i < p.size() && !text.empty(); ++i) p[i] = static_cast<std::uint8_t>(text[i % text.size()]);
  return p;
}

std::vector<std::uint8_t> EncodeEntry(const PatternSpec& e) {
  std::vector<std::uint8_t> out;
  out.push_back(e.flag);
  out.insert(out.end(), e.pattern.begin(), e.pattern.end());
  PutText(out, e.name);
  return out;
}

std::vector<std::uint8_t> EncodeEntry(const AnchoredSpec& e) {
  std::vector<std::uint8_t> out;
  out.push_back(e.flag);
  out.insert(out.end(), e.pattern.begin(), e.pattern.end());
  Put16(out, e.offset);
  PutText(out, e.name);
  return out;
}

std::vector<std::uint8_t> EncodeEntry(const ByteRunSpec& e) {
  std::vector<std::uint8_t> out;
  out.push_back(e.flag);
  Put32(out, e.offset);
  Put16(out, static_cast<std::int16_t>(e.run.size()));
  Append(out, e.run);
  PutText(out, e.name);
  return out;
}

// blocks_ starts with one empty block, so back() has an element. Fetch the reference anew after
// NextBlock, whose emplace_back may move the blocks.
std::vector<std::uint8_t>& LibraryWriter::Current() { return blocks_.back(); }

void LibraryWriter::Record(RecordType type) {
  Current().insert(Current().end(), kMarker, kMarker + 3);
  Current().push_back(static_cast<std::uint8_t>(type));
}

LibraryWriter& LibraryWriter::Header(std::int32_t version, std::string_view description,
                                     std::string_view releaseDate) {
  Record(RecordType::Header);
  Put32(Current(), static_cast<std::uint32_t>(version));
  PutText(Current(), description);
  PutText(Current(), releaseDate);
  return *this;
}

LibraryWriter& LibraryWriter::FloatingPatterns(const std::vector<PatternSpec>& entries,
                                               std::optional<std::int16_t> declared) {
  Record(RecordType::FloatingPattern);
  Put16(Current(), CountOf(entries, declared));
  for (const PatternSpec& e : entries) Append(Current(), EncodeEntry(e));
  return *this;
}

LibraryWriter& LibraryWriter::AnchoredPatterns(const std::vector<AnchoredSpec>& entries,
                                               std::optional<std::int16_t> declared) {
  Record(RecordType::AnchoredPattern);
  Put16(Current(), CountOf(entries, declared));
  for (const AnchoredSpec& e : entries) Append(Current(), EncodeEntry(e));
  return *this;
}

LibraryWriter& LibraryWriter::ByteRuns(const std::vector<ByteRunSpec>& entries, std::optional<std::int16_t> declared) {
  Record(RecordType::ByteRun);
  Put16(Current(), CountOf(entries, declared));
  for (const ByteRunSpec& e : entries) Append(Current(), EncodeEntry(e));
  return *this;
}

LibraryWriter& LibraryWriter::SampledFloatingGroups(const std::vector<FloatingGroupSpec>& groups,
                                                    std::optional<std::int16_t> declared) {
  Record(RecordType::SampledFloatingGroup);
  Put16(Current(), CountOf(groups, declared));
  PutGroups(Current(), groups);
  return *this;
}

LibraryWriter& LibraryWriter::SampledAnchoredGroups(const std::vector<AnchoredGroupSpec>& groups,
                                                    std::optional<std::int16_t> declared) {
  Record(RecordType::SampledAnchoredGroup);
  Put16(Current(), CountOf(groups, declared));
  PutGroups(Current(), groups);
  return *this;
}

LibraryWriter& LibraryWriter::Raw(const std::vector<std::uint8_t>& bytes) {
  Append(Current(), bytes);
  return *this;
}

LibraryWriter& LibraryWriter::NextBlock() {
  blocks_.emplace_back();
  return *this;
}

LibraryImage LibraryWriter::Build() const {
  LibraryImage image;
  for (const std::vector<std::uint8_t>& content : blocks_) {
    const std::size_t start = image.bytes.size();
    image.blockOffsets.push_back(start);
    // Scrambling works on whole words, so 5 content bytes become (5 + 3) / 4 * 4 = 8. The length
    // word counts itself but not the magic, here 4 + 8 = 12, and the next block starts 16 bytes
    // on.
    const std::size_t padded = (content.size() + 3) / 4 * 4;
    image.bytes.insert(image.bytes.end(), kMagic, kMagic + 4);
    Put32(image.bytes, static_cast<std::uint32_t>(4 + padded));
    Append(image.bytes, content);
    image.bytes.resize(start + 8 + padded, 0);
    // Must follow the content and its padding. It covers the length word too, here 1 + 8 / 4 = 3
    // words, but not the magic, which the reader compares before it unscrambles.
    Scramble(image.bytes.data() + start + 4, 1 + padded / 4);
  }
  return image;
}

void BreakMagic(LibraryImage& image, std::size_t block) { image.bytes[image.blockOffsets[block]] ^= 0xFF; }

void SetBlockLength(LibraryImage& image, std::size_t block, std::uint32_t length) {
  // The length word is stored unrotated, and the next word's rotation follows
  // from it; rescramble the word after it so only the length changes.
  std::uint8_t* stretch = image.bytes.data() + image.blockOffsets[block] + 4;
  const std::uint32_t oldLength = LoadU32(stretch);
  // The length counts its own word, so 12 gives the 3 words Build scrambled. Both passes use this
  // old count, since the new length may describe more words than the block has. On entry the
  // stored word must therefore still be the block's true length.
  const std::size_t words = oldLength / 4;
  Unscramble(stretch, words);
  StoreU32(stretch, length);
  Scramble(stretch, words);
}

}  // namespace vexa::library
