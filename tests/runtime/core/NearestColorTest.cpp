#include "runtime/core/NearestColor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace korvex {
namespace {
using platform::PALETTEENTRY;

TEST(NearestColorTest, PackedSearchAgreesWithThePlainWalkOnRandomPalettes) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) {
    const int count = round % 5 == 0 ? 256 : int(rng() % 256) + 1;
    // Few distinct levels make ties frequent; the last tied entry must win.
    const int levels = round % 2 ? 4 : 256;
    std::vector<PALETTEENTRY> entries(static_cast<size_t>(count));
    for (PALETTEENTRY& e : entries)
      e = {uint8_t(rng() % levels * (255 / (levels - 1))), uint8_t(rng() % levels * (255 / (levels - 1))),
           uint8_t(rng() % levels * (255 / (levels - 1))), uint8_t(rng())};
    for (int probe = 0; probe < 50; ++probe) {
      const uint32_t colour = probe == 0 ? 0 : rng() & 0xFFFFFF;
      const int32_t plain = NearestColorIndexPlain(entries.data(), count, colour);
      ASSERT_EQ(NearestColorIndex(entries.data(), count, colour), plain)
          << "count " << count << " colour " << std::hex << colour;
      if (count == 256) {
        ASSERT_EQ(plain == 0, (colour & 0xFFFFFF) == 0);
      }
    }
  }
}

TEST(NearestColorTest, Examples) {
  std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{200, 200, 200, 0});
  entries[0] = {0, 0, 0, 0};
  entries[5] = {10, 0, 0, 0};
  entries[9] = {0, 10, 0, 0};
  for (auto search : {NearestColorIndex, NearestColorIndexPlain}) {
    EXPECT_EQ(search(entries.data(), 256, 0), 0);
    EXPECT_EQ(search(entries.data(), 256, 0x01000000), 0);  // only the low 24 bits count
    // Equally near 5 and 9, entry 0 nearer still: 9, never 0.
    EXPECT_EQ(search(entries.data(), 256, 0x000101), 9);
    EXPECT_EQ(search(entries.data(), 256, 0x0000FF), 5);
    // Under 256 entries, black is searched like any colour.
    EXPECT_EQ(search(entries.data(), 16, 0), 0);
    EXPECT_EQ(search(entries.data(), 16, 0xC8C8C8), 1);  // the first exact match ends the walk
  }
}

}  // namespace
}  // namespace korvex
