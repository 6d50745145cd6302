// Process attach on scripted screens: the display mode chosen, the screen's
// static colours taken into the default palettes, the version and the
// virtual screen.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display/Display.h"
#include "platform/modules/Modules.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/services/LibraryEntry.h"
#include "case_names.h"

using namespace platform;

namespace {

struct ScreenCase {
  const char* name;
  int bits;
  bool dc;
  bool settings_fail;  // the current-settings query fails: the pixel probe decides
  int mode;
};

// The 16-bit screen keeps 5:5:5 pixels, so its probe loses green 4.
const ScreenCase kScreens[] = {
    {"FourBits", 4, true, false, 2},          {"EightBits", 8, true, false, 3},
    {"SixteenBitsBySettings", 16, true, false, 7}, {"FifteenBits", 15, true, false, 6},
    {"SixteenBitsProbedAs555", 16, true, true, 6}, {"TwentyFourBits", 24, true, false, 4},
    {"ThirtyTwoBits", 32, true, false, 8},    {"NoScreenDC", 16, false, true, 8},
};

class ScreenDetection : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void TearDown() override { ResetDisplay(); }
};

TEST_P(ScreenDetection, ChoosesTheModeAtProcessAttach) {
  SetScreenFormat(640, 480, GetParam().bits);
  SetScreenDCAvailable(GetParam().dc);
  SetCurrentModeQueryFails(GetParam().settings_fail);
  SetScreenPixel(0, 0, RGB(8, 16, 24));
  const COLORREF corner = GetScreenPixel(0, 0);
  korvex::LibraryEntry(nullptr, korvex::kProcessAttach);
  EXPECT_EQ(korvex::DefaultDisplayMode(), GetParam().mode);
  EXPECT_EQ(GetScreenPixel(0, 0), corner);  // a probe puts the pixel back
  korvex::LibraryEntry(nullptr, korvex::kProcessDetach);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenDetection, ::testing::ValuesIn(kScreens), CaseName());

struct Palette256 {
  LOGPALETTE header;
  PALETTEENTRY more[255];
};

TEST(LibraryEntry, A256ColourScreenGivesOnlyItsStaticColours) {
  Palette256 before{};
  ASSERT_EQ(korvex::GetDefaultPalette(&before.header, 3, nullptr), 256);
  SetScreenFormat(800, 600, 8);
  for (UINT i = 0; i < 256; ++i) SetSystemPaletteEntry(i, PALETTEENTRY{BYTE(i), BYTE(255 - i), 7, 0x5});
  korvex::LibraryEntry(nullptr, korvex::kProcessAttach);
  Palette256 after{};
  korvex::GetDefaultPalette(&after.header, 3, nullptr);
  const PALETTEENTRY* b = before.header.palPalEntry;
  const PALETTEENTRY* a = after.header.palPalEntry;
  for (int i : {0, 9, 246, 255}) {
    EXPECT_EQ(a[i].peRed, i) << i;
    EXPECT_EQ(a[i].peGreen, 255 - i) << i;
    EXPECT_EQ(a[i].peFlags, 0) << i;  // flags cleared
  }
  EXPECT_EQ(std::memcmp(a + 10, b + 10, 236 * sizeof(PALETTEENTRY)), 0);
  korvex::LibraryEntry(nullptr, korvex::kProcessDetach);
  ResetDisplay();
  korvex::LibraryEntry(nullptr, korvex::kProcessAttach);  // takes the black static colours back
  korvex::LibraryEntry(nullptr, korvex::kProcessDetach);
}

TEST(LibraryEntry, VersionPathAndVirtualScreen) {
  EXPECT_EQ(korvex::GetLibraryVersion(), 196888u);
  // A path longer than the old 263-character limit is kept whole.
  const std::string deep = "/" + std::string(300, 'd') + "/libkorvex.so";
  SetOwnModulePathOverride(deep.c_str());
  korvex::LibraryEntry(nullptr, korvex::kProcessAttach);
  EXPECT_EQ(korvex::LibraryPath(), deep);
  korvex::LibraryEntry(nullptr, korvex::kProcessDetach);
  SetOwnModulePathOverride(nullptr);

  SetScreenFormat(1280, 1024, 32);
  RECT r{-1, -1, -1, -1};
  korvex::GetVirtualScreenRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 1024);
  SetVersionQueryFailure(true);  // an old system: the screen's device size
  SetScreenFormat(640, 480, 32);
  korvex::GetVirtualScreenRect(&r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  SetVersionQueryFailure(false);
  ResetDisplay();
}

}  // namespace
