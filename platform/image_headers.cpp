#include "platform/image_headers.h"

namespace vexa::platform {

namespace {

constexpr std::size_t kNewHeaderOffsetAt = 60;
constexpr std::size_t kMinNewHeaderOffset = 64;
// From "PE\0\0": the section count at 6, the image base at 52 and the size
// of image at 80 (a 32-bit standard optional header), and the section table
// at 248; each section header is 40 bytes, its virtual size at 8 and its
// virtual address at 12.
constexpr std::size_t kSectionCountAt = 6;
constexpr std::size_t kImageBaseAt = 52;
constexpr std::size_t kSizeOfImageAt = 80;
constexpr std::size_t kSectionTableAt = 248;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kVirtualSizeAt = 8;
constexpr std::size_t kVirtualAddressAt = 12;

std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool LocateImageHeaders(const std::uint8_t* data, std::size_t size, ImageHeaders& headers) {
  if (size < kNewHeaderOffsetAt + 4 || data[0] != 'M' || data[1] != 'Z') return false;
  const auto newHeader = static_cast<std::int32_t>(Read32(data + kNewHeaderOffsetAt));
  if (newHeader < static_cast<std::int32_t>(kMinNewHeaderOffset)) return false;
  const std::size_t pe = static_cast<std::size_t>(newHeader);
  if (pe > size || size - pe < kSectionTableAt) return false;
  const std::uint8_t* p = data + pe;
  if (p[0] != 'P' || p[1] != 'E' || p[2] != 0 || p[3] != 0) return false;
  const std::size_t sections = Read16(p + kSectionCountAt);
  if ((size - pe - kSectionTableAt) / kSectionHeaderSize < sections) return false;
  headers.imageBase = Read32(p + kImageBaseAt);
  if (sections == 0) {
    headers.imageSize = Read32(p + kSizeOfImageAt);
  } else {
    const std::uint8_t* last = p + kSectionTableAt + (sections - 1) * kSectionHeaderSize;
    headers.imageSize = Read32(last + kVirtualAddressAt) + Read32(last + kVirtualSizeAt);
  }
  return true;
}

}  // namespace vexa::platform
