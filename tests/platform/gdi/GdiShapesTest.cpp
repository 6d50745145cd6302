// Outlines and fills with pens, brushes and ROP2, drawn on small bitmaps and
// compared with sketches: '.' background, 'P' pen, 'B' brush, 'S' a system
// colour, '#' inverted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;

namespace {

constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kPen = RGB(255, 0, 0);
constexpr COLORREF kBrush = RGB(0, 0, 255);

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
    SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(kBack);
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  ~Canvas() {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  std::string Sketch() const {
    std::string out;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const COLORREF c = GetPixel(dc_, x, y);
        out += c == kBack ? '.' : c == kPen ? 'P' : c == kBrush ? 'B' : c == GetSysColor(COLOR_BTNFACE) ? 'S'
               : c == (~kBack & 0xFFFFFF) ? '#' : '?';
      }
      out += '\n';
    }
    return out;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
};

std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) out += std::string(r) + '\n';
  return out;
}

// Rectangles: a width-2 pen with the null brush, a width-1 pen around a
// brush, and the null pen (one row and column less).
TEST(GdiShapes, RectanglesWithPensAndBrushes) {
  struct Case {
    const char* name;
    int pen_width;  // 0: the null pen
    bool brush;
    RECT box;
    std::string sketch;
  } cases[] = {
      // The path runs along the last row and column inside; a width-2 pen's
      // square starts one pixel up and left of it.
      {"width 2, null brush", 2, false, {1, 1, 7, 7},
       Rows({"PPPPPPP.", "PPPPPPP.", "PP...PP.", "PP...PP.", "PP...PP.", "PPPPPPP.", "PPPPPPP.", "........"})},
      {"width 1 around a brush", 1, true, {1, 1, 5, 5},
       Rows({"........", ".PPPP...", ".PBBP...", ".PBBP...", ".PPPP...", "........", "........", "........"})},
      {"null pen", 0, true, {1, 1, 5, 5},
       Rows({"........", ".BBB....", ".BBB....", ".BBB....", "........", "........", "........", "........"})},
      // Corners in either order make the same box.
      {"corners swapped", 1, true, {5, 5, 1, 1},
       Rows({"........", ".PPPP...", ".PBBP...", ".PBBP...", ".PPPP...", "........", "........", "........"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(8, 8);
    HPEN pen = c.pen_width ? CreatePen(PS_SOLID, c.pen_width, kPen) : static_cast<HPEN>(GetStockObject(NULL_PEN));
    HBRUSH brush = c.brush ? CreateSolidBrush(kBrush) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(canvas.dc(), pen);
    HGDIOBJ old_brush = SelectObject(canvas.dc(), brush);
    EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(Rectangle(canvas.dc(), c.box.left, c.box.top, c.box.right, c.box.bottom));
    EXPECT_EQ(canvas.Sketch(), c.sketch);
    SelectObject(canvas.dc(), old_pen);
    SelectObject(canvas.dc(), old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

// A steep line and its mirror across the diagonal take mirrored pixels, ties
// on a half step included: a line steps ahead on both axes alike.
TEST(GdiShapes, SteepAndShallowLinesMirrorEachOther) {
  Canvas shallow(5, 5), steep(5, 5);
  HPEN pen = CreatePen(PS_SOLID, 1, kPen);
  HGDIOBJ old_shallow = SelectObject(shallow.dc(), pen);
  HGDIOBJ old_steep = SelectObject(steep.dc(), pen);
  const POINT across[] = {{0, 0}, {4, 2}};
  const POINT down[] = {{0, 0}, {2, 4}};
  EXPECT_TRUE(Polyline(shallow.dc(), across, 2));
  EXPECT_TRUE(Polyline(steep.dc(), down, 2));
  EXPECT_EQ(shallow.Sketch(), Rows({"P....", ".PP..", "...P.", ".....", "....."}));
  EXPECT_EQ(steep.Sketch(), Rows({"P....", ".P...", ".P...", "..P..", "....."}));
  SelectObject(shallow.dc(), old_shallow);
  SelectObject(steep.dc(), old_steep);
  DeleteObject(pen);
}

TEST(GdiShapes, PolylineCopiesOrXors) {
  Canvas canvas(5, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, kPen);
  SelectObject(canvas.dc(), pen);
  const POINT points[] = {{0, 0}, {3, 0}, {3, 3}};
  EXPECT_TRUE(Polyline(canvas.dc(), points, 3));
  // The last point is left out.
  EXPECT_EQ(canvas.Sketch(), Rows({"PPPP.", "...P.", "...P.", "....."}));
  EXPECT_EQ(SetROP2(canvas.dc(), R2_XORPEN), R2_COPYPEN);
  const POINT across[] = {{0, 1}, {5, 1}};
  EXPECT_TRUE(Polyline(canvas.dc(), across, 2));
  // White XOR red is cyan; red XOR red is black.
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 1), RGB(0, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 1), RGB(0, 0, 0));
  EXPECT_TRUE(Polyline(canvas.dc(), across, 2));
  EXPECT_EQ(canvas.Sketch(), Rows({"PPPP.", "...P.", "...P.", "....."}));
  EXPECT_FALSE(Polyline(canvas.dc(), across, 1));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiShapes, FillRectTakesBrushesAndSystemColours) {
  Canvas canvas(4, 3);
  HBRUSH brush = CreateSolidBrush(kBrush);
  RECT left{0, 0, 2, 2}, right{2, 1, 4, 3};
  EXPECT_NE(FillRect(canvas.dc(), &left, brush), 0);
  EXPECT_NE(FillRect(canvas.dc(), &right, reinterpret_cast<HBRUSH>(uintptr_t{COLOR_BTNFACE + 1})), 0);
  EXPECT_EQ(canvas.Sketch(), Rows({"BB..", "BBSS", "..SS"}));
  RECT all{0, 0, 4, 3};
  for (uintptr_t other : {uintptr_t{0}, uintptr_t{32}, uintptr_t{0x1234}}) {
    EXPECT_EQ(FillRect(canvas.dc(), &all, reinterpret_cast<HBRUSH>(other)), 0);
  }
  EXPECT_EQ(FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
  EXPECT_EQ(canvas.Sketch(), Rows({"BB..", "BBSS", "..SS"}));
  DeleteObject(brush);
}

TEST(GdiShapes, FocusRectanglesInvertEveryOtherFramePixel) {
  Canvas canvas(6, 5);
  RECT r{1, 1, 6, 5};
  EXPECT_TRUE(DrawFocusRect(canvas.dc(), &r));
  EXPECT_EQ(canvas.Sketch(), Rows({"......", ".#.#.#", "......", ".#...#", "..#.#."}));
  EXPECT_TRUE(DrawFocusRect(canvas.dc(), &r));
  EXPECT_EQ(canvas.Sketch(), Rows({"......", "......", "......", "......", "......"}));
}

TEST(GdiShapes, EllipsesAndPolygonsStayInsideTheirBox) {
  Canvas canvas(9, 9);
  HPEN pen = CreatePen(PS_SOLID, 1, kPen);
  HBRUSH brush = CreateSolidBrush(kBrush);
  SelectObject(canvas.dc(), pen);
  SelectObject(canvas.dc(), brush);
  EXPECT_TRUE(Ellipse(canvas.dc(), 1, 1, 8, 8));
  const std::string ellipse = canvas.Sketch();
  EXPECT_EQ(ellipse.substr(0, 10), ".........\n");                   // nothing outside the box
  EXPECT_EQ(ellipse[4 * 10 + 1], 'P');                              // the left edge's middle
  EXPECT_EQ(ellipse[4 * 10 + 4], 'B');                              // the centre
  EXPECT_EQ(ellipse[1 * 10 + 1], '.');                              // the corner
  Canvas reversed(9, 9);  // corners given the other way round
  SelectObject(reversed.dc(), pen);
  SelectObject(reversed.dc(), brush);
  EXPECT_TRUE(Ellipse(reversed.dc(), 8, 8, 1, 1));
  EXPECT_EQ(reversed.Sketch(), ellipse);
  Canvas triangle(5, 5);
  SelectObject(triangle.dc(), pen);
  SelectObject(triangle.dc(), brush);
  const POINT points[] = {{0, 0}, {4, 0}, {0, 4}};
  EXPECT_TRUE(Polygon(triangle.dc(), points, 3));
  EXPECT_EQ(triangle.Sketch(), Rows({"PPPPP", "PB.P.", "P.P..", "PP...", "P...."}));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(triangle.dc(), GetStockObject(BLACK_PEN));
  SelectObject(triangle.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(reversed.dc(), GetStockObject(BLACK_PEN));
  SelectObject(reversed.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

}  // namespace
