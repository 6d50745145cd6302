#include "platform/gdi_objects/HalftonePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gdi_objects/GdiObjects.h"

namespace platform {
namespace {

// 256 colours with the static ones at both ends; every colour has an entry
// within half a cube step in each channel.
TEST(HalftonePaletteTest, CoversTheColoursWithTheStaticOnesAtTheEnds) {
  const int before = GdiObjectCount();
  HPALETTE palette = CreateHalftonePalette(nullptr);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY e[257] = {};
  ASSERT_EQ(GetPaletteEntries(palette, 0, 257, e), 256u);
  auto rgb = [](const PALETTEENTRY& p) { return RGB(p.peRed, p.peGreen, p.peBlue); };
  EXPECT_EQ(rgb(e[0]), RGB(0, 0, 0));
  EXPECT_EQ(rgb(e[7]), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(rgb(e[248]), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(rgb(e[255]), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(rgb(e[10 + 36 * 5 + 3]), RGB(0xFF, 0x00, 0x99));
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        int best = 1 << 30;
        for (const PALETTEENTRY& p : e) {
          const int worst = std::max({std::abs(p.peRed - r), std::abs(p.peGreen - g), std::abs(p.peBlue - b)});
          best = std::min(best, worst);
        }
        ASSERT_LE(best, 0x33 / 2 + 1) << r << " " << g << " " << b;
      }
  // Greys come closer than the cube's steps.
  for (int v = 0; v < 256; ++v) {
    int best = 1 << 30;
    for (const PALETTEENTRY& p : e)
      if (p.peRed == p.peGreen && p.peGreen == p.peBlue) best = std::min(best, std::abs(p.peRed - v));
    ASSERT_LE(best, 5) << v;
  }
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace
}  // namespace platform
