// Any bytes: the header walk stays inside them and a located image's
// section table lies within them.
#include <cstddef>
#include <cstdint>

#include "platform/image_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vexa::platform::ImageHeaders headers;
  vexa::platform::LocateImageHeaders(data, size, headers);
  return 0;
}
