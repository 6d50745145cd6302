/*
 * Scripts an emulated screen and checks that device capabilities, palette reads and mode changes
 * all answer from it. The screen format, mode list and pending refusals are shared by the process,
 * so the tests call ResetDisplay to get back to the start-up state.
 */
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
    // Depth is the product of both values, so a 4-bit screen passes as one plane of 4 bits or as
    // four planes of 1.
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
  // Four entries are asked for from 254, but the palette ends at 255, so two come back and e[1] is
  // the entry set above.
  EXPECT_EQ(GetSystemPaletteEntries(dc, 254, 4, e), 2u);
  EXPECT_EQ(e[1].peBlue, 3);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  SetScreenDCAvailable(false);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  ResetDisplay();
  EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), BITSPIXEL), 32);
}

// The current-mode query answers the depth the screen was set to (15 or 16
// for the same 5:5:5 screen) or fails when scripted to; changes take listed
// modes only, and scripted refusals leave the screen as it was.
TEST(DisplayTest, ModesAreListedQueriedAndChanged) {
  ResetDisplay();
  DEVMODEA mode{};
  for (int bits : {15, 16}) {
    SetScreenFormat(640, 480, bits);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmBitsPerPel, DWORD(bits));
  }
  SetCurrentModeQueryFails(true);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  SetCurrentModeQueryFails(false);

  const DisplayModeSize modes[] = {{320, 240, 8}, {640, 480, 16}};
  SetDisplayModes(modes, 2);
  // Modes are numbered from 0: 1 is the second of the list and 2 is past its end.
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 1, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 640u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 2, &mode));

  DEVMODEA wanted{sizeof(DEVMODEA), DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT, 8, 320, 240};
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 320);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  // The size 320 by 240 is listed, but only with 8 bits; size and depth have to match together.
  wanted.dmBitsPerPel = 32;
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
  wanted.dmBitsPerPel = 16;
  wanted.dmPelsWidth = 640;
  wanted.dmPelsHeight = 480;
  // One refusal is used up by one request, so the same change succeeds when repeated. The device
  // context taken earlier follows the current format throughout.
  RefuseDisplayChanges(1);
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);  // back to the start-up format
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  // All five requests count, including the unlisted mode and the refused one.
  EXPECT_EQ(DisplayChangeCount(), 5);
  ResetDisplay();
}

}  // namespace
}  // namespace platform
