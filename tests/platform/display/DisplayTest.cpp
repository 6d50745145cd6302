#include "platform/display/Display.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DisplayTest, CapsFollowTheScriptedScreen) {
  struct Case {
    int bits;
    bool palette;
    int colours;
  };
  for (Case c : {Case{4, true, 16}, Case{8, true, 256}, Case{16, false, 0}, Case{32, false, 0}}) {
    SCOPED_TRACE(c.bits);
    SetScreenFormat(800, 600, c.bits);
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), c.bits);
    EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, c.palette);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.colours);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  }
  SetSystemPaletteEntry(255, {1, 2, 3, 4});
  PALETTEENTRY e[4];
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetSystemPaletteEntries(dc, 254, 4, e), 2u);
  EXPECT_EQ(e[1].peBlue, 3);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  SetScreenDCAvailable(false);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  ResetDisplay();
  EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), BITSPIXEL), 32);
}

}  // namespace
}  // namespace platform
