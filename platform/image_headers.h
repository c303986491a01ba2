// Where an executable file's headers lie, read from its bytes alone: the
// DOS header's "MZ", the offset at byte 60 to "PE\0\0", and the section table
// that follows a 32-bit standard optional header. Nothing outside the given
// bytes is read.
#ifndef VEXA_PLATFORM_IMAGE_HEADERS_H
#define VEXA_PLATFORM_IMAGE_HEADERS_H

#include <cstddef>
#include <cstdint>

namespace vexa::platform {

struct ImageHeaders {
  std::uint32_t imageBase;  // the optional header's preferred load address
  // The virtual address plus the virtual size of the table's last section;
  // with no section, the optional header's size of image.
  std::uint32_t imageSize;
};

// False when the bytes are not such an image, or its headers or section
// table would reach beyond them.
bool LocateImageHeaders(const std::uint8_t* data, std::size_t size, ImageHeaders& headers);

}  // namespace vexa::platform

#endif
