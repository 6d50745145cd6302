// The frame refresh: listed rectangles reach the window and nothing else
// does, stretching, refresh switched off, windows without a DC, window
// surfaces, and the vertical-blank wait as a table of beam scripts.
#include <gtest/gtest.h>

#include <random>

#include "platform/clock/Clock.h"
#include "platform/directdraw/DirectDraw.h"
#include "platform/gdi/Gdi.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowPainting.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "ServicesFixture.h"
#include "case_names.h"

using namespace platform;

namespace {

// Checks which pixels of a window's surface reach its DC on a refresh, and when the refresh waits
// for the screen. The drawing tests attach a surface with SetWindowSurface, refresh or erase, and
// compare GetPixel on the DC with the surface's own colours. Where pixels must stay as they were,
// the DC is first painted in kUntouched. The beam tests draw nothing: they feed WaitForBeam
// scripted scan lines under a manual clock and compare the logged sleeps and DirectDraw calls with
// a table.
constexpr COLORREF kUntouched = 0x00123456;

class Refresh : public ServicesTest {
 protected:
  // The surface layer is started before the base fixture and, in TearDown, shut down after it, so
  // the base's own steps run while it is up.
  void SetUp() override {
    InitSurfaceThread();
    ServicesTest::SetUp();
  }
  void TearDown() override {
    // Deletes each surface still listed, so a test that gives one away has to take it off the list
    // first.
    for (cSurfaceHandle* h : surfaces_) DeleteSurface(h);
    ServicesTest::TearDown();
    ExitSurfaceThread();
  }

  // A 32-bit surface of seeded colours; type 3 keeps its rows bottom-up.
  cSurfaceHandle* SeededSurface(int32_t width, int32_t height, uint32_t seed, int32_t type = 0) {
    cSurfaceHandle* prototype = nullptr;
    GetSurfacePrototype(&prototype, 32, type, 0);
    cSurfaceHandle* h = NewSurface();
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this method
    // has to return the handle.
    EXPECT_NE(h->Create(width, height, prototype), nullptr);
    std::mt19937 random(seed);
    // Pixels are set by coordinate, so one seed gives the same picture whichever way the rows are
    // stored.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) h->SetPixelColor(x, y, random() & 0xFFFFFF);
    surfaces_.push_back(h);
    return h;
  }

  static void Paint(HDC dc, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) SetPixel(dc, x, y, kUntouched);
  }

  static COLORREF SurfaceColour(cSurfaceHandle* h, int32_t x, int32_t y) {
    // Starts at 0 so that a read which stores nothing yields black and not an undefined value.
    uint32_t colour = 0;
    h->GetPixelColor(x, y, &colour);
    return colour;
  }

  std::vector<cSurfaceHandle*> surfaces_;
};

TEST_F(Refresh, ListedRectanglesReachTheWindowAndNothingElse) {
  // Both row orders must give the same picture on screen, top-down and bottom-up.
  for (int32_t type : {0, 3}) {
    SCOPED_TRACE(type);
    AppWindow* w = MakeClient(64, 48, -64, -48);
    ASSERT_TRUE(IsRecord(w));
    cSurfaceHandle* surface = SeededSurface(64, 48, 7, type);
    ASSERT_EQ(korvex::SetWindowSurface(w, surface), 1);
    std::mt19937 random(11);
    for (int round = 0; round < 4; ++round) {
      // Repainted each round, otherwise pixels drawn in an earlier round would pass for this
      // one's.
      Paint(w->own_dc, 64, 48);
      for (int n = 0; n < 6; ++n) {
        // x runs from -3 to 66 and y from -3 to 50 on a 64 x 48 window, so rectangles also cross
        // or miss its edges.
        const int32_t x = random() % 70 - 3, y = random() % 54 - 3;
        korvex::AddUpdateRectXY(w, x, y, x + 1 + random() % 20, y + 1 + random() % 20);
      }
      // Copied before the refresh, which empties the list. The expected area comes from the
      // rectangles as the list holds them, not as they were asked for.
      const UpdateRectList listed = *korvex::GetUpdateRectList(w);
      korvex::RefreshAppWindow(w);
      EXPECT_EQ(korvex::GetUpdateRectList(w)->count, 0);
      for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
          bool inside = false;
          for (int i = 0; i < listed.count; ++i) {
            const RECT& r = listed.rects[i];
            // Right and bottom are exclusive, and a pixel counts once any listed rectangle holds
            // it.
            inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          }
          ASSERT_EQ(GetPixel(w->own_dc, x, y), inside ? SurfaceColour(surface, x, y) : kUntouched)
              << "round " << round << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(Refresh, AStretchingWindowStretchesEveryFrame) {
  AppWindow* w = Make(Params(-640, -480, 1, kKindStretch));
  ASSERT_TRUE(IsRecord(w));
  cSurfaceHandle* surface = SeededSurface(320, 240, 3);
  ASSERT_EQ(korvex::SetWindowSurface(w, surface), 1);
  for (int frame = 0; frame < 2; ++frame) {
    // Nothing is listed when the refresh starts, yet the whole picture must still be stretched.
    korvex::ClearUpdateRects(w);
    korvex::RefreshAppWindow(w);
    for (int32_t y : {0, 1, 239}) {
      for (int32_t x : {0, 1, 160, 319}) {
        // At twice the size each surface pixel covers a 2 x 2 block; this and the next check read
        // two opposite corners of it. Pixel 319,239 ends at 639,479.
        EXPECT_EQ(GetPixel(w->own_dc, 2 * x, 2 * y), SurfaceColour(surface, x, y));
        EXPECT_EQ(GetPixel(w->own_dc, 2 * x + 1, 2 * y + 1), SurfaceColour(surface, x, y));
      }
    }
    ASSERT_EQ(korvex::GetUpdateRectList(w)->count, 1);  // the whole area again
    // The list counts in surface pixels, so the right edge is 320 and not the window's 640.
    EXPECT_EQ(korvex::GetUpdateRectList(w)->rects[0].right, 320);
  }
}

TEST_F(Refresh, SwitchedOffOrWithoutADcNothingIsDrawn) {
  AppWindow* w = MakeClient(16, 16, -16, -16);
  cSurfaceHandle* surface = SeededSurface(16, 16, 5);
  ASSERT_EQ(korvex::SetWindowSurface(w, surface), 1);
  Paint(w->own_dc, 16, 16);
  EXPECT_EQ(korvex::EnableWindowRefresh(w, 0), w);
  korvex::AddUpdateRect(w, nullptr);
  korvex::RefreshAppWindow(w);
  // The direct paint has to respect the switch as well, not just the refresh.
  korvex::PaintWindowFromSurface(w, 0, 0, 16, 16);
  EXPECT_EQ(GetPixel(w->own_dc, 3, 3), kUntouched);
  // The request survives the refused refresh, so the one after switching on draws it without a new
  // rectangle.
  EXPECT_EQ(korvex::GetUpdateRectList(w)->count, 1);
  korvex::EnableWindowRefresh(w, 1);
  korvex::RefreshAppWindow(w);
  EXPECT_EQ(GetPixel(w->own_dc, 3, 3), SurfaceColour(surface, 3, 3));

  HWND host = CreateWindowExW(0, kTestClass, u"host", kStyle, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  AppWindow* attached = korvex::AttachAppWindowW(context_, host);
  ASSERT_TRUE(IsRecord(attached));
  ASSERT_EQ(korvex::SetWindowSurface(attached, surface), 1);
  // A window attached this way has no DC to draw to, so the refresh reports 0.
  EXPECT_EQ(korvex::RefreshAppWindow(attached), 0);
  korvex::DestroyAppWindow(attached);
  // The test created this window itself and destroys it after the AppWindow attached to it.
  DestroyWindow(host);
}

TEST_F(Refresh, WindowSurfacesAreTheHostsAndBackgroundsFollowThem) {
  AppWindow* w = MakeClient(16, 16, -16, -16);
  cSurfaceHandle* first = SeededSurface(16, 16, 1);
  cSurfaceHandle* other = SeededSurface(20, 16, 2);
  EXPECT_EQ(korvex::SetWindowSurface(w, nullptr), 0);
  EXPECT_EQ(korvex::SetWindowSurface(nullptr, first), 0);
  ASSERT_EQ(korvex::SetWindowSurface(w, first), 1);
  EXPECT_EQ(w->kind_flags & kKindSurface, kKindSurface);
  EXPECT_EQ(w->surface_flag, -1);
  // A background of the same size and depth stays; another size goes.
  w->background = SeededSurface(16, 16, 9);
  // Takes the background off the fixture's list, since it now belongs to the window; TearDown
  // would otherwise delete it too.
  surfaces_.pop_back();
  ASSERT_EQ(korvex::SetWindowSurface(w, first), 1);
  EXPECT_NE(w->background, nullptr);
  ASSERT_EQ(korvex::SetWindowSurface(w, other), 1);
  EXPECT_EQ(w->background, nullptr);
  // The area takes the new surface's width.
  EXPECT_EQ(w->area_width, 20);
  EXPECT_EQ(korvex::GetWindowSurface(w, 0), other);
  EXPECT_EQ(korvex::GetWindowSurface(w, 2), nullptr);
  korvex::ReleaseWindowSurface(w);
  EXPECT_EQ(korvex::GetWindowSurface(w, 0), nullptr);
  EXPECT_EQ(w->sprite_pool, nullptr);
  EXPECT_EQ(w->kind_flags & kKindSurface, 0);
  EXPECT_EQ(other->GetWidth(), 20);  // not deleted: the host's
}

TEST_F(Refresh, ErasingPaintsTheBrushOrTheSurfaceIntoTheInvalidArea) {
  AppWindow* w = Make(Params(-16, -16, 0));  // a plain window: background 1 is the white stock brush
  ASSERT_TRUE(IsRecord(w));
  Paint(w->own_dc, 16, 16);
  const RECT part{2, 2, 6, 6};
  PAINTSTRUCT ps{};
  // TRUE asks for an erase, which BeginPaint then triggers for the invalid part only. No other
  // drawing happens between the calls, so the pixels show the erase alone.
  InvalidateRect(w->window, &part, TRUE);
  BeginPaint(w->window, &ps);  // no surface: the white stock brush
  EndPaint(w->window, &ps);
  EXPECT_EQ(GetPixel(w->own_dc, 3, 3), 0x00FFFFFFu);
  EXPECT_EQ(GetPixel(w->own_dc, 7, 7), kUntouched);

  cSurfaceHandle* surface = SeededSurface(16, 16, 8);
  ASSERT_EQ(korvex::SetWindowSurface(w, surface), 1);
  InvalidateRect(w->window, &part, TRUE);
  BeginPaint(w->window, &ps);
  EndPaint(w->window, &ps);
  EXPECT_EQ(GetPixel(w->own_dc, 3, 3), SurfaceColour(surface, 3, 3));
  EXPECT_EQ(GetPixel(w->own_dc, 7, 7), kUntouched);
  w->kind_flags |= kKindDefaultPaint;  // left to the default procedure
  // Pixel 3,3 still holds the surface's colour from the last erase, so it needs repainting before
  // "untouched" means anything.
  Paint(w->own_dc, 16, 16);
  InvalidateRect(w->window, &part, TRUE);
  BeginPaint(w->window, &ps);
  EndPaint(w->window, &ps);
  EXPECT_EQ(GetPixel(w->own_dc, 3, 3), kUntouched);
}

// Surfaces of every depth reach the screen in their own colours.
class RefreshDepths : public Refresh, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RefreshDepths, ColoursReachTheScreen) {
  AppWindow* w = MakeClient(8, 8, -8, -8);
  cSurfaceHandle* prototype = nullptr;
  GetSurfacePrototype(&prototype, GetParam(), 0, 0);
  cSurfaceHandle* h = NewSurface();
  // Listed before Create is checked, so a failed ASSERT still leaves it to TearDown.
  surfaces_.push_back(h);
  ASSERT_NE(h->Create(8, 8, prototype), nullptr);
  // White with a red square at 0,0 and a black one at 4,4; the points 1,1, 3,3 and 5,5 sample one
  // colour each.
  h->FillColor(0x00FFFFFF);
  h->FillRectColor(0, 0, 2, 2, 0x000000FF);
  h->FillRectColor(4, 4, 2, 2, 0);
  ASSERT_EQ(korvex::SetWindowSurface(w, h), 1);
  korvex::AddUpdateRect(w, nullptr);
  korvex::RefreshAppWindow(w);
  for (auto [x, y] : {std::pair{1, 1}, std::pair{3, 3}, std::pair{5, 5}})
    EXPECT_EQ(GetPixel(w->own_dc, x, y), SurfaceColour(h, x, y)) << x << "," << y;
  if (GetParam() > 8) {
    EXPECT_EQ(GetPixel(w->own_dc, 1, 1), 0x000000FFu);  // 8 bits: the palette's nearest
  }
}

// 15 and 16 bits join once their raster routines fill and read pixels.
INSTANTIATE_TEST_SUITE_P(Depths, RefreshDepths, ::testing::Values(8, 24, 32), ::testing::PrintToStringParamName());

// The vertical-blank wait. The window's bottom is line 74 (a 48-pixel client
// under a 26-pixel frame at the top of the screen).
struct BeamCase {
  const char* name;
  // Time since the last frame, subtracted from the manual clock's 5000.
  uint32_t elapsed_ms;
  // The answers to successive scan line polls, in order.
  std::vector<ScanAnswer> beam;
  // The exact sleeps expected, in milliseconds and in order.
  std::vector<DWORD> sleeps;
  int polls;
  int waits;
};

constexpr ScanAnswer Line(DWORD line) { return ScanAnswer{DD_OK, line}; }
const ScanAnswer kBlank{DDERR_VERTICALBLANKINPROGRESS, 0};
const ScanAnswer kFails{DDERR_GENERIC, 0};

std::vector<ScanAnswer> Climbing(int n) {
  std::vector<ScanAnswer> lines;
  for (int i = 1; i <= n; ++i) lines.push_back(Line(DWORD(i)));
  return lines;
}

const BeamCase kBeams[] = {
    {"CloseFrameSleepsFirst", 2, {Line(80)}, {3}, 1, 0},
    {"FiveMsApartNoSleep", 5, {Line(80)}, {}, 1, 0},
    {"BeamPassesTheWindow", 10, {Line(10), Line(20), Line(74)}, {1, 1}, 3, 0},
    {"BlankInProgressCountsAsPassed", 10, {Line(10), kBlank}, {1}, 2, 0},
    {"WrappedBeam", 10, {Line(60), Line(5)}, {1}, 2, 0},
    {"FailureWaitsForTheBlank", 10, {Line(10), kFails}, {1}, 2, 1},
    {"MinusOneWaitsForTheBlank", 10, {Line(0xFFFFFFFF)}, {}, 1, 1},
    {"StandingBeamWaitsForTheBlank", 10, {Line(30), Line(30)}, {1}, 2, 1},
    {"FortyPollsAtMost", 10, Climbing(60), std::vector<DWORD>(39, 1), 40, 0},
    {"SlowFramesDoNotWait", 20, {Line(10)}, {}, 0, 0},
};

class BeamWaits : public ServicesTest, public ::testing::WithParamInterface<BeamCase> {};

TEST_P(BeamWaits, SleepsPollsAndWaits) {
  const BeamCase& c = GetParam();
  AppWindowParams p = Params(-64, -48);
  p.x = p.y = 0;
  AppWindow* w = Make(p);
  ASSERT_TRUE(IsRecord(w));
  // Has to come before the scripted lines are used: after this call the context must hold a
  // DirectDraw object for the polls to go through.
  korvex::AppWindowControl(w, 10, kWindowWaitVerticalBlank, 0);
  ASSERT_NE(context_->direct_draw, nullptr);
  SetManualClock(5000);
  // Two milliseconds elapsed, for instance, makes the last frame 4998.
  w->last_frame_time = 5000 - c.elapsed_ms;
  ScriptScanLines(c.beam);
  korvex::WaitForBeam(w);
  EXPECT_EQ(SleepLog(), c.sleeps);
  EXPECT_EQ(CountDirectDrawCalls("scanline"), c.polls);
  EXPECT_EQ(CountDirectDrawCalls("waitvb 1"), c.waits);
  // Compared with the clock as it stands after the wait, not with 5000, so the check does not
  // depend on whether sleeping advances it.
  EXPECT_EQ(w->last_frame_time, timeGetTime());
}

INSTANTIATE_TEST_SUITE_P(Table, BeamWaits, ::testing::ValuesIn(kBeams), CaseName());

TEST_F(Refresh, ARefreshWithTheWaitingFlagSetsTheFrameTime) {
  AppWindow* w = MakeClient(8, 8, -8, -8);
  ASSERT_EQ(korvex::SetWindowSurface(w, SeededSurface(8, 8, 4)), 1);
  korvex::AppWindowControl(w, 10, kWindowWaitVerticalBlank, 0);
  // Set after the flag is switched on, so a frame time of 777 can only come from the refresh.
  SetManualClock(777);
  korvex::RefreshAppWindow(w);
  EXPECT_EQ(w->last_frame_time, 777u);
  EXPECT_EQ(CountDirectDrawCalls("scanline"), 0);  // the first frame is long after time 0
}

}  // namespace
