#include "library/library_format.h"

#include <cstring>

namespace vexa::library {
namespace {

std::uint32_t RotateLeft(std::uint32_t v, unsigned n) {
  n &= 31;
  return n == 0 ? v : (v << n) | (v >> (32 - n));
}
std::uint32_t RotateRight(std::uint32_t v, unsigned n) { return RotateLeft(v, (32 - (n & 31)) & 31); }

// Each word's rotation depends on the word before it as it stands in the file.
unsigned NextCount(std::uint32_t storedWord) { return (storedWord >> 30) + kRotationIncrement; }

// Offset of the NUL that ends the name starting at data[pos], if inside.
std::optional<std::size_t> NameEnd(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  if (pos >= size) return std::nullopt;
  const void* nul = std::memchr(data + pos, 0, size - pos);
  if (nul == nullptr) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
}

std::optional<std::size_t> MeasureFixedThenName(const std::uint8_t* data, std::size_t size, std::size_t pos,
                                                std::size_t fixed) {
  if (pos > size || size - pos < fixed) return std::nullopt;
  const auto nul = NameEnd(data, size, pos + fixed);
  if (!nul) return std::nullopt;
  return *nul + 1 - pos;
}

}  // namespace

bool IsRecordType(std::uint8_t type) {
  switch (static_cast<RecordType>(type)) {
    case RecordType::Header:
    case RecordType::FloatingPattern:
    case RecordType::AnchoredPattern:
    case RecordType::SampledFloatingGroup:
    case RecordType::SampledAnchoredGroup:
    case RecordType::ByteRun:
      return true;
  }
  return false;
}

void Unscramble(std::uint8_t* stretch, std::size_t words) {
  unsigned count = kRotationStart;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint8_t* w = stretch + 4 * i;
    const std::uint32_t stored = LoadU32(w);
    StoreU32(w, RotateLeft(stored, count));
    count = NextCount(stored);
  }
}

void Scramble(std::uint8_t* stretch, std::size_t words) {
  if (words == 0) return;
  // The length word is stored as it is; the loader's rotation of it is part
  // of the format and the record scan reads whatever it turns into.
  std::uint32_t previousStored = LoadU32(stretch);
  for (std::size_t i = 1; i < words; ++i) {
    std::uint8_t* w = stretch + 4 * i;
    const std::uint32_t stored = RotateRight(LoadU32(w), NextCount(previousStored));
    StoreU32(w, stored);
    previousStored = stored;
  }
}

std::optional<std::size_t> MeasurePatternEntry(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  return MeasureFixedThenName(data, size, pos, PatternEntry::kFixedSize);
}

std::optional<std::size_t> MeasureAnchoredEntry(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  return MeasureFixedThenName(data, size, pos, AnchoredEntry::kFixedSize);
}

std::optional<std::size_t> MeasureByteRunEntry(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  if (pos > size || size - pos < ByteRunEntry::kFixedSize) return std::nullopt;
  const std::size_t length = LoadU16(data + pos + 5);
  return MeasureFixedThenName(data, size, pos, ByteRunEntry::kFixedSize + length);
}

}  // namespace vexa::library
