// The context palette in its windows on an 8-bit screen: selected and
// realised at creation and when the context's palette changes, handed to
// 8-bit window surfaces, held back while another window is in full screen,
// and the one full-screen window of the process.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/services/ContextPalette.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/services/FullScreenWindow.h"
#include "runtime/services/WindowPalettes.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "ServicesFixture.h"

using namespace platform;
using korvex::SharedPalette;

namespace {

// 256 entries, entry i = (i, shade, 255 - i).
HPALETTE Ramp(uint8_t shade) {
  korvex::LogPalette256 entries{};
  entries.palVersion = 0x300;
  entries.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) entries.palPalEntry[i] = {uint8_t(i), shade, uint8_t(255 - i), 0};
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&entries));
}

// The shared palette of a handle's entries, holding the handle (which it
// then owns).
SharedPalette* SharedOf(HPALETTE handle) {
  korvex::LogPalette256 entries{};
  entries.palVersion = 0x300;
  entries.palNumEntries = 256;
  GetPaletteEntries(handle, 0, 256, entries.palPalEntry);
  SharedPalette* shared = korvex::GetSharedPalette(reinterpret_cast<LOGPALETTE*>(&entries));
  if (shared) shared->handle = handle;
  return shared;
}

// System palette entry 100's green: which ramp the screen shows.
int ScreenShade() {
  PALETTEENTRY e{};
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetSystemPaletteEntries(screen, 100, 1, &e), 1u);
  ReleaseDC(nullptr, screen);
  return e.peGreen;
}

class WindowPalettes : public ServicesTest {
 protected:
  void SetUp() override {
    InitSurfaceThread();
    ServicesTest::SetUp();
    SetScreenFormat(800, 600, 8);
    const DisplayModeSize modes[] = {{640, 480, 8}, {800, 600, 8}};
    SetDisplayModes(modes, 2);
  }
  void TearDown() override {
    korvex::LeaveFullScreenWindow();
    ServicesTest::TearDown();
    for (cSurfaceHandle* h : surfaces_) DeleteSurface(h);
    ExitSurfaceThread();
  }
  // Handles given to the context belong to its shared palettes afterwards.
  static HPALETTE Palette(uint8_t shade) { return Ramp(shade); }
  // An 8-bit DIB-section surface installed in the window.
  cSurfaceHandle* InstallSurface(AppWindow* window) {
    cSurfaceHandle* prototype = nullptr;
    GetSurfacePrototype(&prototype, 8, 1, 0);
    cSurfaceHandle* h = NewSurface();
    EXPECT_NE(h->Create(16, 16, prototype), nullptr);
    surfaces_.push_back(h);
    EXPECT_EQ(korvex::SetWindowSurface(window, h), 1);
    return h;
  }
  std::vector<cSurfaceHandle*> surfaces_;
};

TEST_F(WindowPalettes, WindowsShowTheContextPalette) {
  const HPALETTE first = Palette(10);
  ASSERT_EQ(korvex::SetContextPaletteHandle(context_, first), 1);
  AppWindow* a = Make(Params(-32, -32));
  ASSERT_TRUE(IsRecord(a));
  EXPECT_EQ(a->selected_palette, first);
  EXPECT_EQ(ScreenShade(), 10);  // realised at creation
  cSurfaceHandle* surface = InstallSurface(a);
  AppWindow* b = Make(Params(-32, -32));

  // A new handle goes into every window and onto the screen; the 8-bit
  // window surface draws with the new palette.
  const HPALETTE second = Palette(20);
  EXPECT_EQ(korvex::window_palettes::SetContextPaletteHandle(context_, second), 1);
  EXPECT_EQ(a->selected_palette, second);
  EXPECT_EQ(b->selected_palette, second);
  EXPECT_EQ(ScreenShade(), 20);
  EXPECT_EQ(surface->GetPalette(), context_->palette);
  EXPECT_EQ(surface->GetPaletteEntryColor(100), RGB(100, 20, 155));

  // A given palette replaces the old one only in windows that showed it.
  SharedPalette* elsewhere = SharedOf(Palette(30));
  ASSERT_NE(elsewhere, nullptr);
  korvex::window_palettes::SelectDisplayPalette(b, elsewhere);
  const HPALETTE other = elsewhere->handle;
  EXPECT_EQ(b->selected_palette, other);
  const HPALETTE third = Palette(40);
  SharedPalette* given = SharedOf(third);
  korvex::window_palettes::SetContextPalette(context_, third, given);
  korvex::ReleasePalette(given);
  EXPECT_EQ(a->selected_palette, third);
  EXPECT_EQ(b->selected_palette, other);
  EXPECT_EQ(surface->GetPalette(), given);

  // Outside mode 3 the windows keep what they show.
  korvex::SetAppDisplayMode(context_, 4);
  EXPECT_EQ(korvex::window_palettes::SetContextPaletteHandle(context_, Palette(50)), 4);
  EXPECT_EQ(a->selected_palette, third);
  korvex::DestroyAppWindow(b);
  korvex::ReleasePalette(elsewhere);
}

TEST_F(WindowPalettes, AFullScreenWindowHoldsThePaletteBackUnlessItAllowsIt) {
  ASSERT_EQ(korvex::SetContextPaletteHandle(context_, Palette(10)), 1);
  AppWindow* full = Make(Params(-32, -32));
  AppWindow* other = Make(Params(-32, -32));
  EXPECT_EQ(korvex::EnterFullScreenWindow(full, 640, 480, 8), 0);  // no surface yet
  InstallSurface(full);
  InstallSurface(other);
  EXPECT_EQ(korvex::EnterFullScreenWindow(full, 640, 480, 8), 8);
  EXPECT_EQ(korvex::EnterFullScreenWindow(other, 640, 480, 8), 0);  // one at a time
  EXPECT_EQ(korvex::FullScreenWindow(), full);

  const HPALETTE held = Palette(20);
  korvex::window_palettes::SetContextPaletteHandle(context_, held);
  EXPECT_NE(other->selected_palette, held);
  EXPECT_EQ(ScreenShade(), 10);
  EXPECT_EQ(korvex::GetWindowSurface(other, 0)->GetPalette(), context_->palette);  // surfaces get it anyway

  EXPECT_EQ(korvex::AppWindowControl(full, 10, 0x2, 0), 1u);
  const HPALETTE allowed = Palette(30);
  korvex::window_palettes::SetContextPaletteHandle(context_, allowed);
  EXPECT_EQ(other->selected_palette, allowed);
  EXPECT_EQ(full->selected_palette, allowed);
  EXPECT_EQ(ScreenShade(), 30);

  EXPECT_EQ(korvex::LeaveFullScreenWindow(), 1);
  EXPECT_EQ(korvex::LeaveFullScreenWindow(), 0);
  // A window that goes while in full screen is forgotten with its record.
  EXPECT_EQ(korvex::EnterFullScreenWindow(other, 800, 600, 8), 8);
  korvex::DestroyAppWindow(other);
  PumpMessages();
  EXPECT_EQ(korvex::FullScreenWindow(), nullptr);
  EXPECT_EQ(korvex::LeaveFullScreenWindow(), 0);
  EXPECT_EQ(korvex::EnterFullScreenWindow(full, 640, 480, 8), 8);
}

}  // namespace
