#include "platform/image_headers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vexa::platform {
namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// "MZ", the PE header at peAt, sections of (address, size) after a 32-bit
// optional header with image base 0x400000 and size of image 0x9000.
std::vector<std::uint8_t> Image(std::size_t peAt, std::vector<std::pair<std::uint32_t, std::uint32_t>> sections) {
  std::vector<std::uint8_t> b(peAt + 248 + 40 * sections.size(), 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 60, static_cast<std::uint32_t>(peAt));
  b[peAt] = 'P';
  b[peAt + 1] = 'E';
  b[peAt + 6] = static_cast<std::uint8_t>(sections.size());
  Put32(b, peAt + 52, 0x400000);
  Put32(b, peAt + 80, 0x9000);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    Put32(b, peAt + 248 + 40 * i + 12, sections[i].first);
    Put32(b, peAt + 248 + 40 * i + 8, sections[i].second);
  }
  return b;
}

TEST(ImageHeaders, BaseAndTheEndOfTheLastSection) {
  const auto image = Image(128, {{0x1000, 0x234}, {0x3000, 0x1800}});
  ImageHeaders h{};
  ASSERT_TRUE(LocateImageHeaders(image.data(), image.size(), h));
  EXPECT_EQ(h.imageBase, 0x400000u);
  EXPECT_EQ(h.imageSize, 0x4800u);
  // No section: the optional header's size of image.
  const auto bare = Image(64, {});
  ASSERT_TRUE(LocateImageHeaders(bare.data(), bare.size(), h));
  EXPECT_EQ(h.imageSize, 0x9000u);
}

TEST(ImageHeaders, NotAnImage) {
  const auto good = Image(128, {{0x1000, 0x10}});
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"no MZ", 0, 'X'},          {"offset below 64", 60, 63},    {"no PE", 128, 'X'},
      {"PE not followed by zeros", 131, 1}, {"offset beyond the file", 63, 0x7F}, {"negative offset", 63, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    bytes[c.at] = c.value;
    ImageHeaders h{};
    EXPECT_FALSE(LocateImageHeaders(bytes.data(), bytes.size(), h));
  }
  ImageHeaders h{};
  // The section table would reach beyond the end, by one byte.
  EXPECT_FALSE(LocateImageHeaders(good.data(), good.size() - 1, h));
  EXPECT_FALSE(LocateImageHeaders(good.data(), 62, h));
  auto moreSections = good;
  moreSections[128 + 6] = 2;
  EXPECT_FALSE(LocateImageHeaders(moreSections.data(), moreSections.size(), h));
}

}  // namespace
}  // namespace vexa::platform
