// Drawing services on a 32-bit DIB-section window surface: what each draws,
// and which update rectangles it leaves.
#include <gtest/gtest.h>

#include "platform/display/Display.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowDrawing.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "ServicesFixture.h"

using namespace platform;

namespace {

// Draws on a white 32 x 32 surface attached to a window with a client of the same size, then reads
// single pixels back and compares the window's list of update rectangles. SetUp attaches the
// surface and clears the list last, so a test sees just the rectangles left by its own calls.
// TearDown takes the surface off the window before deleting it, and ends the surface thread after
// the fixture's own clean-up.
constexpr COLORREF kWhite = 0x00FFFFFF;
// A COLORREF keeps red in its low byte and blue in the third, so this value is blue.
constexpr COLORREF kBlue = 0x00FF0000;

class Drawing : public ServicesTest {
 protected:
  void SetUp() override {
    InitSurfaceThread();
    ServicesTest::SetUp();
    window_ = MakeClient(32, 32, -32, -32);
    ASSERT_TRUE(IsRecord(window_));
    cSurfaceHandle* section = nullptr;
    GetSurfacePrototype(&section, 32, 3, 0);
    surface_ = NewSurface();
    ASSERT_NE(surface_->Create(32, 32, section), nullptr);
    surface_->FillColor(kWhite);
    ASSERT_EQ(korvex::SetWindowSurface(window_, surface_), 1);
    korvex::ClearUpdateRects(window_);
  }
  void TearDown() override {
    korvex::ReleaseWindowSurface(window_);
    DeleteSurface(surface_);
    ServicesTest::TearDown();
    ExitSurfaceThread();
  }
  COLORREF At(int32_t x, int32_t y) {
    uint32_t colour = 0;
    surface_->GetPixelColor(x, y, &colour);
    return colour;
  }
  // Returns a copy, so a result keeps its rectangles even if later drawing changes the list.
  std::vector<RECT> Listed() {
    const UpdateRectList* list = korvex::GetUpdateRectList(window_);
    return std::vector<RECT>(list->rects, list->rects + list->count);
  }
  static bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  AppWindow* window_ = nullptr;
  cSurfaceHandle* surface_ = nullptr;
};

TEST_F(Drawing, FillTakesInclusiveCorners) {
  korvex::FillWindowRect(window_, 0, 0, 9, 9, kBlue);
  EXPECT_EQ(At(9, 9), kBlue);
  EXPECT_EQ(At(10, 9), kWhite);
  ASSERT_EQ(Listed().size(), 1u);
  // The inclusive corner (9, 9) becomes an exclusive right and bottom of 10.
  EXPECT_TRUE(Same(Listed()[0], RECT{0, 0, 10, 10}));
  EXPECT_EQ(korvex::FillWindowRect(nullptr, 0, 0, 1, 1, 0), 0);
}

TEST_F(Drawing, BrushFillsRecordTheirRectangleFirst) {
  // GDI lets a system colour index plus 1 stand for a brush. Right and bottom are exclusive here,
  // so (5, 5) is filled and (6, 6) is not.
  korvex::FillWindowRectBrush(window_, 2, 2, 6, 6, COLOR_WINDOW + 1);
  EXPECT_EQ(At(5, 5), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(At(6, 6), kWhite);
  korvex::FillWindowRectBrush(window_, 20, 20, 24, 24, 99);  // neither brush nor colour: nothing drawn
  EXPECT_EQ(At(21, 21), kWhite);
  // The second call drew nothing but still left its rectangle, because recording comes before the
  // brush is resolved.
  EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(Drawing, FocusRectangleUnderXorWithAThinPenElseThePen) {
  korvex::SetWindowPen(window_, kBlue, PS_SOLID, 1);
  window_->rop2 = R2_XORPEN;
  const int16_t inclusive[4] = {5, 5, 9, 9};
  korvex::DrawWindowRectangle16(window_, inclusive);
  // White inverted is 0. The changed frame pixels checked have an even x + y, such as 5 + 5 and 9
  // + 7, while 6 + 5 is odd and stays white.
  EXPECT_EQ(At(5, 5), 0u);  // inverted: every other pixel of the frame
  EXPECT_EQ(At(6, 5), kWhite);
  EXPECT_EQ(At(9, 7), 0u);
  EXPECT_EQ(At(7, 7), kWhite);
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_TRUE(Same(Listed()[0], RECT{5, 5, 10, 10}));

  // The rop is still R2_XORPEN, so the width of 2 alone switches from the focus rectangle to the
  // pen.
  korvex::SetWindowPen(window_, kBlue, PS_SOLID, 2);
  const RECT r{15, 15, 25, 25};
  korvex::DrawWindowRectangle(window_, &r);
  EXPECT_EQ(At(16, 15), kBlue);
  EXPECT_EQ(At(20, 20), kWhite);  // the null brush leaves the inside
}

TEST_F(Drawing, PolylinesRecordTheirBoundsAndNothingBelowOneSegment) {
  const POINT points[] = {{2, 3}, {12, 3}, {12, 8}};
  korvex::SetWindowPen(window_, kBlue, PS_SOLID, 1);
  korvex::DrawWindowPolyline(window_, points, 0);
  korvex::DrawWindowPolyline(window_, points, -3);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(At(4, 3), kWhite);
  // The last argument counts segments, not points: 2 segments use all three points.
  korvex::DrawWindowPolyline(window_, points, 2);
  EXPECT_EQ(At(4, 3), kBlue);
  EXPECT_EQ(At(12, 5), kBlue);
  ASSERT_EQ(Listed().size(), 1u);
  // The bounds are the smallest and largest coordinates of the points, with nothing added for the
  // pen.
  EXPECT_TRUE(Same(Listed()[0], RECT{2, 3, 12, 8}));
}

TEST_F(Drawing, MeasuringTextChangesOnlyTheBottom) {
  // Bottom starts equal to top, so any growth comes from the measured height.
  RECT r{1, 2, 100, 2};
  const int32_t height = korvex::DrawWindowTextA(window_, 0, &r, "Ag", 0, 0x8000);
  EXPECT_GT(height, 0);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 100);
  EXPECT_GT(r.bottom, 2);
  EXPECT_TRUE(Listed().empty());
  RECT drawn{0, 0, 30, 20};
  korvex::DrawWindowTextW(window_, 0, &drawn, u"A", 0, 0);
  EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(Drawing, CaptureTakesTheScreenUnderTheClient) {
  POINT origin{0, 0};
  // The pixel is set in screen coordinates, so the client origin is added there and drops out
  // again in the surface position (3, 4).
  ClientToScreen(window_->window, &origin);
  SetScreenPixel(origin.x + 3, origin.y + 4, RGB(10, 20, 30));
  EXPECT_NE(korvex::CaptureScreenUnderWindow(window_), 0);
  EXPECT_EQ(At(3, 4), RGB(10, 20, 30));
}

}  // namespace
