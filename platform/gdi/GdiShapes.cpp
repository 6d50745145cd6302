/*
 * Draws lines, polygons, rectangles, ellipses, solid fills and focus frames by working out single
 * pixels and writing them to the bitmap behind a DC. The public calls look the DC up under the
 * lock in Table(), take its pen and brush, and work in logical coordinates. The DC's X and Y map a
 * pixel to the bitmap only when it is plotted, where Limits() clips it. Lines and polygons collect
 * pixels in sets so that none is plotted twice in a call, which matters in XOR mode; boxes decide
 * pixel by pixel instead. LineTo starts from the position MoveToEx or the previous LineTo left in
 * the DC.
 */
#include "platform/gdi/GdiShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi_objects/GdiObjects.h"

namespace platform {

using namespace gdi_internal;

namespace {

// Bounds the pixel work of one shape, so a hostile rectangle cannot hang us.
constexpr int64_t kMaxShapePixels = int64_t{1} << 26;

PenInfo CurrentPen(const DeviceContext& dc) {
  PenInfo pen{true, 1, 0};
  // The defaults are assigned again after a failed ReadPen, so the result does not depend on what
  // the failed call left in the struct.
  if (dc.pen && !ReadPen(dc.pen, &pen)) pen = PenInfo{true, 1, 0};
  return pen;
}

BrushInfo CurrentBrush(const DeviceContext& dc) {
  BrushInfo brush{true, RGB(255, 255, 255)};
  if (dc.brush && !ReadBrush(dc.brush, &brush)) brush = BrushInfo{true, RGB(255, 255, 255)};
  return brush;
}

using PixelSet = std::set<std::pair<int, int>>;  // (y, x) in logical coordinates

// The pixels of a line from a to b, b excluded (Bresenham).
void LinePixels(POINT a, POINT b, PixelSet& out) {
  int64_t x = a.x, y = a.y;
  const int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = -std::llabs(int64_t{b.y} - a.y);
  if (dx - dy > kMaxShapePixels) return;
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int64_t error = dx + dy;
  // Both axes may step in one round, giving diagonal moves. From (0, 0) to (3, 1) the error starts
  // at 2 and the pixels are (0, 0), (1, 0) and (2, 1); the loop ends on reaching (3, 1) without
  // adding it. Equal end points add nothing.
  while (x != b.x || y != b.y) {
    out.emplace(int(y), int(x));
    const int64_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// Widens path pixels by the pen's square.
PixelSet Widen(const PixelSet& path, int width) {
  if (width <= 1) return path;
  PixelSet out;
  // The square starts width / 2 before the path pixel: width 3 covers offsets -1 to 1, width 2
  // covers -1 and 0. BoxShape uses the same offsets, so both kinds of outline sit alike on their
  // paths.
  for (auto [y, x] : path)
    for (int j = 0; j < width; ++j)
      for (int i = 0; i < width; ++i) out.emplace(y - width / 2 + j, x - width / 2 + i);
  return out;
}

void Plot(DeviceContext& dc, const PixelSet& pixels, COLORREF color) {
  const RECT limits = dc.Limits();
  for (auto [y, x] : pixels) PlotPixel(dc, limits, dc.X(x), dc.Y(y), color, true);
}

bool Polyline(DeviceContext& dc, const POINT* points, int count, bool closed) {
  const PenInfo pen = CurrentPen(dc);
  if (!pen.draws) return true;
  PixelSet path;
  // Each segment leaves out its end, which the next one adds as its start, so an open line lacks
  // only its very last point.
  for (int i = 0; i + 1 < count; ++i) LinePixels(points[i], points[i + 1], path);
  if (closed) LinePixels(points[count - 1], points[0], path);
  Plot(dc, Widen(path, pen.width), pen.color);
  return true;
}

// Rectangles and ellipses: each pixel of the box is either pen, fill or
// untouched, decided by `inside`(box, x, y, inset) for the path (inset 0)
// and the pen's inner edge (inset w). The box has its corners in order
// whichever way the caller gave them.
template <typename Inside>
BOOL BoxShape(HDC handle, int left, int top, int right, int bottom, Inside inside) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const RECT box{left, top, right, bottom};
  const PenInfo pen = CurrentPen(*dc);
  const BrushInfo brush = CurrentBrush(*dc);
  const int w = pen.draws ? pen.width : 0;
  // The pen's reach around the path.
  const int64_t x0 = int64_t{left} - w / 2, y0 = int64_t{top} - w / 2;
  // The path runs along left and right - 1, and the ends here are exclusive. With left 0, right 10
  // and a pen of 3, x goes from -1 to 10; without a pen it stops at 8.
  const int64_t x1 = int64_t{right} - 1 - w / 2 + w, y1 = int64_t{bottom} - 1 - w / 2 + w;
  // The area is measured before clipping, so a huge box fails even if little of it is visible.
  // Nothing has been drawn at this point.
  if ((x1 - x0) * (y1 - y0) > kMaxShapePixels) return FALSE;
  const RECT limits = dc->Limits();
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      const int xi = int(x), yi = int(y);
      if (pen.draws) {
        // The first test is the pen's outer edge, the second its inner edge; between them lies the
        // pen. For a pen of 3 the insets are -1 and -1 outside, 2 and 2 inside, so the left side
        // covers left - 1 to left + 1 and the right side right - 2 to right.
        if (!inside(box, xi, yi, -(w / 2), -(w - 1 - w / 2))) continue;
        const bool within = inside(box, xi, yi, w - w / 2, w / 2 + 1);
        if (!within) {
          PlotPixel(*dc, limits, dc->X(xi), dc->Y(yi), pen.color, true);
        } else if (brush.draws) {
          PlotPixel(*dc, limits, dc->X(xi), dc->Y(yi), brush.color, true);
        }
      } else if (brush.draws && inside(box, xi, yi, 0, 1)) {
        PlotPixel(*dc, limits, dc->X(xi), dc->Y(yi), brush.color, true);
      }
    }
  }
  return TRUE;
}

// The bits to flip in a native pixel value. With a colour table this inverts the index, not the
// colour; at 32 bits the unused top byte stays as it is.
uint32_t InvertMask(const Bitmap& bm) {
  if (bm.bitsPerPixel <= 8) return (1u << bm.bitsPerPixel) - 1;
  if (bm.bitsPerPixel == 16) return bm.masks[0] | bm.masks[1] | bm.masks[2];
  return 0xFFFFFF;
}

}  // namespace

INT SetROP2(HDC handle, INT mode) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  // An unsupported mode leaves the current one in place, and 0 tells the caller so.
  if (!dc || (mode != R2_COPYPEN && mode != R2_XORPEN)) return 0;
  const INT previous = dc->rop2;
  dc->rop2 = mode;
  return previous;
}

INT GetROP2(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  return dc ? dc->rop2 : 0;
}

BOOL MoveToEx(HDC handle, INT x, INT y, POINT* previous) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->current;
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, INT x, INT y) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  const POINT points[2] = {dc->current, POINT{x, y}};
  Polyline(*dc, points, 2, false);
  // The position moves even when the pen draws nothing. The end pixel was not plotted, so the next
  // LineTo can begin with it.
  dc->current = points[1];
  return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, INT count) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !points || count < 2) return FALSE;
  return Polyline(*dc, points, count, false) ? TRUE : FALSE;
}

BOOL Polygon(HDC handle, const POINT* points, INT count) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !points || count < 2) return FALSE;
  const BrushInfo brush = CurrentBrush(*dc);
  PixelSet fill;
  if (brush.draws) {
    LONG top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    // Alternate rule at pixel centres.
    for (int64_t y = top; y < bottom; ++y) {
      const double cy = double(y) + 0.5;
      std::vector<double> crossings;
      for (int i = 0; i < count; ++i) {
        const POINT a = points[i], b = points[(i + 1) % count];
        // Vertices have whole coordinates and cy ends in .5, so no vertex lies on the scan line
        // and crossings come in pairs. Horizontal edges are skipped here, which also keeps the
        // division below from having a zero divisor.
        if ((a.y <= cy) == (b.y <= cy)) continue;
        crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        // A pixel is filled when its centre lies in [left crossing, right crossing). For the
        // triangle (0, 0), (4, 0), (0, 4), row 0 crosses at 0 and 3.5, giving from 0 and to 3:
        // pixels 0, 1 and 2.
        const int64_t from = int64_t(std::ceil(crossings[i] - 0.5)), to = int64_t(std::ceil(crossings[i + 1] - 0.5));
        // Plotting waits until the whole shape is known, so failing here leaves the bitmap
        // untouched.
        if (int64_t(fill.size()) + (to - from) > kMaxShapePixels) return FALSE;
        for (int64_t x = from; x < to; ++x) fill.emplace(int(y), int(x));
      }
    }
  }
  const PenInfo pen = CurrentPen(*dc);
  PixelSet outline;
  if (pen.draws) {
    for (int i = 0; i < count; ++i) LinePixels(points[i], points[(i + 1) % count], outline);
    outline = Widen(outline, pen.width);
  }
  // Pixels under the outline leave the fill, otherwise XOR mode would combine brush and pen
  // colours there.
  for (const auto& p : outline) fill.erase(p);
  Plot(*dc, fill, brush.color);
  Plot(*dc, outline, pen.color);
  return TRUE;
}

BOOL Rectangle(HDC dc, INT left, INT top, INT right, INT bottom) {
  // inset_lo moves the left and top edges in, inset_hi the right and bottom
  // ones (measured from right and bottom themselves).
  return BoxShape(dc, left, top, right, bottom, [](const RECT& b, int x, int y, int inset_lo, int inset_hi) {
    return x >= b.left + inset_lo && x < b.right - inset_hi && y >= b.top + inset_lo && y < b.bottom - inset_hi;
  });
}

BOOL Ellipse(HDC dc, INT left, INT top, INT right, INT bottom) {
  return BoxShape(dc, left, top, right, bottom, [](const RECT& box, int x, int y, int inset_lo, int inset_hi) {
    const double l = box.left + inset_lo, r = box.right - inset_hi, t = box.top + inset_lo, b = box.bottom - inset_hi;
    // A pen thick enough to leave no interior makes the inner test false everywhere, so the whole
    // shape takes the pen colour. It also avoids dividing by a zero radius.
    if (r <= l || b <= t) return false;
    const double cx = (l + r) / 2, cy = (t + b) / 2, a = (r - l) / 2, c = (b - t) / 2;
    const double u = (x + 0.5 - cx) / a, v = (y + 0.5 - cy) / c;
    return u * u + v * v <= 1.0;
  });
}

INT FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  COLORREF color;
  // Small values are not handles but a system colour index plus one: 6 means GetSysColor(5).
  if (value >= 1 && value <= 31) {
    color = GetSysColor(int(value) - 1);
  } else {
    BrushInfo info;
    if (!ReadBrush(brush, &info) || !info.draws) return 0;
    color = info.color;
  }
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0;
  // Unlike BoxShape, the corners are not put in order: an empty or reversed rectangle within this
  // bound paints nothing and still answers 1.
  if ((int64_t{rect->right} - rect->left) * (int64_t{rect->bottom} - rect->top) > kMaxShapePixels) return 0;
  const RECT limits = dc->Limits();
  for (LONG y = rect->top; y < rect->bottom; ++y)
    for (LONG x = rect->left; x < rect->right; ++x) PlotPixel(*dc, limits, dc->X(x), dc->Y(y), color, false);
  return 1;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  const RECT limits = dc->Limits();
  Bitmap& bm = *dc->bitmap;
  const uint32_t mask = InvertMask(bm);
  auto invert = [&](LONG x, LONG y) {
    // Every second pixel is skipped, giving a dotted frame. The pattern depends on logical
    // coordinates alone, so repeating the call with the same rectangle and DC state flips the same
    // pixels back and erases the frame.
    if ((x + y) & 1) return;
    const int tx = dc->X(x), ty = dc->Y(y);
    // The write below bypasses PlotPixel, so the limits have to be tested here.
    if (tx < limits.left || ty < limits.top || tx >= limits.right || ty >= limits.bottom) return;
    bm.WriteNative(tx, ty, bm.ReadNative(tx, ty) ^ mask);
  };
  // The set merges corners, and sides that coincide in a rectangle one pixel wide or high; a pixel
  // inverted twice would show no change.
  PixelSet frame;
  for (LONG x = rect->left; x < rect->right && int64_t(frame.size()) < kMaxShapePixels; ++x)
    frame.emplace(rect->top, x), frame.emplace(rect->bottom - 1, x);
  for (LONG y = rect->top; y < rect->bottom && int64_t(frame.size()) < kMaxShapePixels; ++y)
    frame.emplace(y, rect->left), frame.emplace(y, rect->right - 1);
  for (auto [y, x] : frame) invert(x, y);
  return TRUE;
}

}  // namespace platform
