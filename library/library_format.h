// The signature library file format.
//
// A file is a sequence of blocks, nothing before the first:
//   "TGTL" | B (u32, little-endian) | B-4 more bytes
// B counts from the length word itself, so the block ends 4 + B bytes after
// its magic. The B bytes from the length word on are a scrambled stretch of
// 32-bit little-endian words; unscrambled, it is a series of records, each
// introduced by the marker FC EB DA and a type byte.
//
// Scrambling rotates every word of a stretch. Word 0 (the length word) is
// rotated left by kRotationStart; every later word by kRotationIncrement
// plus the two top bits of the word before it as stored. The loader rotates
// left, a writer stores the length word unchanged and every later word
// rotated right. Both constants are part of the file format: changing them
// makes every existing library unreadable.
//
// Entries are read in place. The views below are plain pointers to an
// entry's first byte; MeasureXxx checks that a whole entry, name and its NUL
// included, lies inside the bytes given before a view is ever made.
#ifndef VEXA_LIBRARY_LIBRARY_FORMAT_H
#define VEXA_LIBRARY_LIBRARY_FORMAT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vexa::library {

inline constexpr std::uint8_t kMagic[4] = {0x54, 0x47, 0x54, 0x4C};  // "TGTL"
inline constexpr std::uint8_t kMarker[3] = {0xFC, 0xEB, 0xDA};
inline constexpr unsigned kRotationStart = 5;
inline constexpr unsigned kRotationIncrement = 3;

inline constexpr std::size_t kPatternLength = 64;
inline constexpr std::size_t kSampleKeyLength = 5;
// File offsets whose bytes make a large file's SampleKey, in key order.
inline constexpr std::uint32_t kSampleKeyOffsets[kSampleKeyLength] = {4009, 6009, 11009, 14009, 16009};

using SampleKey = std::array<std::uint8_t, kSampleKeyLength>;

enum class RecordType : std::uint8_t {
  Header = 0x00,
  FloatingPattern = 0x05,
  AnchoredPattern = 0x06,
  SampledFloatingGroup = 0x16,
  SampledAnchoredGroup = 0x17,
  ByteRun = 0xAA,
};
bool IsRecordType(std::uint8_t type);

inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// In place over `words` 32-bit words starting at `stretch`.
void Unscramble(std::uint8_t* stretch, std::size_t words);
void Scramble(std::uint8_t* stretch, std::size_t words);

// flag(1) pattern(64) name NUL
class PatternEntry {
 public:
  static constexpr std::size_t kFixedSize = 1 + kPatternLength;
  PatternEntry() = default;
  explicit PatternEntry(const std::uint8_t* entry) : p_(entry) {}
  explicit operator bool() const { return p_ != nullptr; }
  const std::uint8_t* Data() const { return p_; }
  std::uint8_t Flag() const { return p_[0]; }
  const std::uint8_t* Pattern() const { return p_ + 1; }
  const char* Name() const { return reinterpret_cast<const char*>(p_ + kFixedSize); }

 private:
  const std::uint8_t* p_ = nullptr;
};

// flag(1) pattern(64) offset(i16) name NUL
class AnchoredEntry {
 public:
  static constexpr std::size_t kFixedSize = 1 + kPatternLength + 2;
  AnchoredEntry() = default;
  explicit AnchoredEntry(const std::uint8_t* entry) : p_(entry) {}
  explicit operator bool() const { return p_ != nullptr; }
  const std::uint8_t* Data() const { return p_; }
  std::uint8_t Flag() const { return p_[0]; }
  const std::uint8_t* Pattern() const { return p_ + 1; }
  std::int16_t Offset() const { return static_cast<std::int16_t>(LoadU16(p_ + 1 + kPatternLength)); }
  const char* Name() const { return reinterpret_cast<const char*>(p_ + kFixedSize); }

 private:
  const std::uint8_t* p_ = nullptr;
};

// flag(1) offset(u32) length(u16) run(length) name NUL
class ByteRunEntry {
 public:
  static constexpr std::size_t kFixedSize = 1 + 4 + 2;
  ByteRunEntry() = default;
  explicit ByteRunEntry(const std::uint8_t* entry) : p_(entry) {}
  explicit operator bool() const { return p_ != nullptr; }
  const std::uint8_t* Data() const { return p_; }
  std::uint8_t Flag() const { return p_[0]; }
  std::uint32_t Offset() const { return LoadU32(p_ + 1); }
  std::uint16_t Length() const { return LoadU16(p_ + 5); }
  const std::uint8_t* Run() const { return p_ + kFixedSize; }
  const char* Name() const { return reinterpret_cast<const char*>(p_ + kFixedSize + Length()); }

 private:
  const std::uint8_t* p_ = nullptr;
};

// Size in bytes of the whole entry (name and NUL included) that starts at
// data[pos], or nothing when it does not end inside data[0..size).
std::optional<std::size_t> MeasurePatternEntry(const std::uint8_t* data, std::size_t size, std::size_t pos);
std::optional<std::size_t> MeasureAnchoredEntry(const std::uint8_t* data, std::size_t size, std::size_t pos);
std::optional<std::size_t> MeasureByteRunEntry(const std::uint8_t* data, std::size_t size, std::size_t pos);

}  // namespace vexa::library

#endif
