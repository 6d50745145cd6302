// Every drawing call stops at the clip rectangle's right and bottom edges
// (exclusive) as at its left and top ones, and at the bitmap's four edges.
// The target is a 6 x 5 top-down 32-bit DIB section without row padding, so
// a pixel written one past a row's end shows as the next row's first pixel;
// its pixels are read straight from memory, past any clip.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DibHeader.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;

namespace {

constexpr int kWidth = 6, kHeight = 5;
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr uint32_t kInkPixel = 0x00C80000, kBackPixel = 0x00FFFFFF;

// A memory DC over a DIB section of `width` x `height` pixels of one colour.
struct Sheet {
  Sheet(int width, int height, int bits, uint32_t pixel) : width(width), height(height) {
    gdi_test::Header info = gdi_test::Info(width, -height, bits);
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, info.info(), DIB_RGB_COLORS, &bits_, nullptr, 0);
    SelectObject(dc, bitmap);
    const int bytes = bits / 8;
    auto* p = static_cast<uint8_t*>(bits_);
    const int pitch = (width * bytes + 3) & ~3;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < bytes; ++k) p[y * pitch + x * bytes + k] = uint8_t(pixel >> (8 * k));
  }
  ~Sheet() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint32_t Pixel(int x, int y) const { return static_cast<const uint32_t*>(bits_)[y * width + x] & 0xFFFFFF; }

  int width, height;
  HDC dc;
  HBITMAP bitmap;
  void* bits_ = nullptr;
};

// One way of painting the rectangle `r` with kInk.
struct Painter {
  const char* name;
  std::function<void(HDC, const RECT&)> paint;
};

void PrintTo(const Painter& painter, std::ostream* out) { *out << painter.name; }

const Painter kPainters[] = {
    {"SetPixel",
     [](HDC dc, const RECT& r) {
       for (LONG y = r.top; y < r.bottom; ++y)
         for (LONG x = r.left; x < r.right; ++x) SetPixel(dc, x, y, kInk);
     }},
    {"FillRect",
     [](HDC dc, const RECT& r) {
       HBRUSH brush = CreateSolidBrush(kInk);
       FillRect(dc, &r, brush);
       DeleteObject(brush);
     }},
    {"RectangleWithoutPen",  // the null pen leaves out the last row and column
     [](HDC dc, const RECT& r) {
       HBRUSH brush = CreateSolidBrush(kInk);
       HGDIOBJ old_brush = SelectObject(dc, brush);
       HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
       Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
       SelectObject(dc, old_pen);
       SelectObject(dc, old_brush);
       DeleteObject(brush);
     }},
    {"LineTo",  // a line leaves out its last point
     [](HDC dc, const RECT& r) {
       HPEN pen = CreatePen(PS_SOLID, 1, kInk);
       HGDIOBJ old = SelectObject(dc, pen);
       for (LONG y = r.top; y < r.bottom; ++y) {
         MoveToEx(dc, r.left, y, nullptr);
         LineTo(dc, r.right, y);
       }
       SelectObject(dc, old);
       DeleteObject(pen);
     }},
    {"BitBltSameFormat",
     [](HDC dc, const RECT& r) {
       Sheet source(r.right - r.left, r.bottom - r.top, 32, kInkPixel);
       BitBlt(dc, r.left, r.top, source.width, source.height, source.dc, 0, 0, SRCCOPY);
     }},
    {"BitBltFrom24Bits",
     [](HDC dc, const RECT& r) {
       Sheet source(r.right - r.left, r.bottom - r.top, 24, kInkPixel);
       BitBlt(dc, r.left, r.top, source.width, source.height, source.dc, 0, 0, SRCCOPY);
     }},
    {"StretchBlt",
     [](HDC dc, const RECT& r) {
       Sheet source(2, 2, 32, kInkPixel);
       StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.dc, 0, 0, 2, 2, SRCCOPY);
     }},
    {"ExtTextOutOpaque",
     [](HDC dc, const RECT& r) {
       SetBkColor(dc, kInk);
       ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE, &r, nullptr, 0, nullptr);
     }},
};

struct EdgeCase {
  const char* name;
  RECT paint;
  bool clipped;  // clip to kClip first
};

// The clip's right edge (4) and bottom edge (3) lie inside the bitmap.
constexpr RECT kClip{1, 1, 4, 3};

const EdgeCase kEdges[] = {
    {"AcrossTheClip", {-3, -3, kWidth + 3, kHeight + 3}, true},
    {"ClipRightEdge", {3, 1, 5, 2}, true},
    {"ClipBottomEdge", {1, 2, 2, 4}, true},
    {"BitmapRightEdge", {kWidth - 2, 1, kWidth + 3, 3}, false},
    {"BitmapLeftEdge", {-3, 1, 2, 3}, false},
    {"BitmapTopEdge", {1, -3, 3, 2}, false},
    {"BitmapBottomEdge", {1, kHeight - 2, 3, kHeight + 3}, false},
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

class GdiEdges : public ::testing::TestWithParam<Painter> {};

TEST_P(GdiEdges, DrawingStopsAtClipAndBitmapEdges) {
  for (const EdgeCase& edge : kEdges) {
    SCOPED_TRACE(edge.name);
    Sheet target(kWidth, kHeight, 32, kBackPixel);
    if (edge.clipped) {
      ASSERT_EQ(IntersectClipRect(target.dc, kClip.left, kClip.top, kClip.right, kClip.bottom), SIMPLEREGION);
    }
    GetParam().paint(target.dc, edge.paint);
    std::string drawn, expected;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = target.Pixel(x, y);
        drawn += p == kInkPixel ? '#' : p == kBackPixel ? '.' : '?';
        expected += Inside(edge.paint, x, y) && (!edge.clipped || Inside(kClip, x, y)) ? '#' : '.';
      }
      drawn += '\n';
      expected += '\n';
    }
    EXPECT_EQ(drawn, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, GdiEdges, ::testing::ValuesIn(kPainters),
                         [](const ::testing::TestParamInfo<Painter>& info) { return std::string(info.param.name); });

}  // namespace
