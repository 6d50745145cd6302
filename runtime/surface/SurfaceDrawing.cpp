// Drawing through the facade that the implementations do not do: software
// lines, solid rectangles, the seed flood fill, cropping to the opaque box
// and rotated copies.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"
#include "runtime/surface/SurfaceRotation.h"

namespace {

// Draws on the surface behind a handle, and crops or turns it. Lines of width 1 and the flood fill
// set pixels themselves, unless the implementation draws lines on its own. Solid rectangles are
// put together from filled strips, while wider lines, ellipses and polygons share one helper that
// prepares a device context and puts it back. Cropping gives the handle a new, smaller surface.
// Rotation first normalises the angle, then takes separate routes for quarter and half turns and
// leaves other angles to the implementation.
constexpr uint32_t kBlitCopyAlpha = 2;

// Sums are made in 64 bits and saturate here, so a position far outside stays on its own side of
// the surface instead of wrapping onto it.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Cohen-Sutherland against [left, right] x [top, bottom] in 64 bits; false
// when nothing of the segment is inside.
bool ClipSegment(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int64_t left, int64_t top, int64_t right,
                 int64_t bottom) {
  // One bit for each side that a point lies beyond; the bounds themselves count as inside. A bit
  // set for both ends means the whole segment is on the outer side of that edge.
  auto code = [&](int64_t x, int64_t y) {
    return (y > bottom ? 1 : 0) | (y < top ? 2 : 0) | (x > right ? 4 : 0) | (x < left ? 8 : 0);
  };
  int c1 = code(x1, y1), c2 = code(x2, y2);
  while (c1 | c2) {
    if (c1 & c2) return false;
    const int out = c1 ? c1 : c2;
    int64_t x = 0, y = 0;
    // Intersections in 128 bits would not be needed: coordinates are 32-bit,
    // so products stay within 64.
    if (out & 1) {
      // The divisor cannot be 0: only one end lies beyond this edge, so the two y values differ.
      // For (0, 0) to (10, 20) with bottom 10, x becomes 0 + 10 * 10 / 20 = 5, and the far end
      // moves to (5, 10).
      x = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
      y = bottom;
    } else if (out & 2) {
      x = x1 + (x2 - x1) * (top - y1) / (y2 - y1);
      y = top;
    } else if (out & 4) {
      y = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
      x = right;
    } else {
      y = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
      x = left;
    }
    // Comparing codes is enough to tell the ends apart, because equal nonzero codes share a bit
    // and were rejected at the top of the loop.
    if (out == c1) {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = code(x2, y2);
    }
  }
  return true;
}

// The colour the surface holds for `colour`, and at 8 bits its index.
uint32_t HeldColour(cSurfaceImplementation* s, uint32_t colour, uint32_t* index) {
  uint32_t n = colour & 0xFFFFFF;
  *index = 0;
  // The flood fill compares the result with colours read back from the surface, so it has to be in
  // the form the surface keeps. At depth 15, 0x123456 becomes 0x103050; at depth 16 it becomes
  // 0x103450.
  if (s->depth == 8) {
    *index = uint32_t(s->GetNearestIndex(n));
    n = s->GetPaletteEntryColor(int32_t(*index));
  } else if (s->depth == 15) {
    n &= 0xF8F8F8;
  } else if (s->depth == 16) {
    n &= 0xF8FCF8;
  }
  return n;
}

// Draws on the surface's device context with a pen of that width (none at
// 0) and a solid brush (filled) or none, clipped to the clip rectangle; the
// DC's clip region and objects are restored after. 0 without a DC.
template <typename Draw>
int32_t DrawOnDC(cSurfaceHandle* handle, int32_t filled, uint32_t fill_colour, int32_t pen_width, uint32_t pen_colour,
                 int32_t, Draw draw) {
  cSurfaceImplementation* s = handle->implementation;
  platform::HDC dc = s->GetDC();
  if (!dc) {
    handle->lastError = korvex::ErrLockFailed;
    return 0;
  }
  platform::RECT saved{};
  const int32_t region = platform::GetClipBox(dc, &saved);
  int32_t cx, cy, cw, ch;
  s->GetClipRect(&cx, &cy, &cw, &ch);
  platform::IntersectClipRect(dc, cx, cy, Clamp32(int64_t(cx) + cw), Clamp32(int64_t(cy) + ch));
  platform::HPEN pen = pen_width > 0 ? platform::CreatePen(platform::PS_SOLID, pen_width, pen_colour) : nullptr;
  platform::HBRUSH brush = filled ? platform::CreateSolidBrush(fill_colour) : nullptr;
  platform::HGDIOBJ old_pen = platform::SelectObject(
      dc, pen ? platform::HGDIOBJ(pen) : platform::GetStockObject(platform::NULL_PEN));
  platform::HGDIOBJ old_brush = platform::SelectObject(
      dc, brush ? platform::HGDIOBJ(brush) : platform::GetStockObject(platform::NULL_BRUSH));
  draw(dc);
  // The old objects go back in first, since GDI does not delete a pen or brush that is still
  // selected into a device context.
  platform::SelectObject(dc, old_pen);
  platform::SelectObject(dc, old_brush);
  if (pen) platform::DeleteObject(pen);
  if (brush) platform::DeleteObject(brush);
  platform::SelectClipRgn(dc, nullptr);
  if (region != platform::ERROR_REGION)
    platform::IntersectClipRect(dc, saved.left, saved.top, saved.right, saved.bottom);
  s->ReleaseDC(dc);
  return 1;
}

}  // namespace

int32_t cSurfaceHandle::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, uint32_t colour) {
  if (implementation->CanDrawLine())
    return implementation->DrawLine(uintptr_t(x1), uintptr_t(y1), uintptr_t(x2), uintptr_t(y2), uintptr_t(width),
                                    colour);
  if (width != 1) {
    const int64_t ox = implementation->HasDeviceOrigin() ? 0 : originX;
    const int64_t oy = implementation->HasDeviceOrigin() ? 0 : originY;
    return DrawOnDC(this, 0, 0, width, colour, 0, [&](platform::HDC dc) {
      platform::MoveToEx(dc, Clamp32(x1 - ox), Clamp32(y1 - oy), nullptr);
      platform::LineTo(dc, Clamp32(x2 - ox), Clamp32(y2 - oy));
    });
  }
  int32_t cx, cy, cw, ch;
  implementation->GetClipRect(&cx, &cy, &cw, &ch);
  const int64_t left = int64_t(cx) + originX, top = int64_t(cy) + originY;
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  // A line with nothing in the clip rectangle counts as a success. Without this step the loop
  // below would walk through every far-off pixel of a long line.
  if (!ClipSegment(ax, ay, bx, by, left, top, left + cw, top + ch)) return 1;
  const bool indexed = implementation->depth <= 8;
  // Looked up once, since each pixel of the line has the same colour.
  const uint32_t index = indexed ? uint32_t(implementation->GetNearestIndex(colour)) : 0;
  const int64_t dx2 = 2 * std::llabs(bx - ax), dy2 = 2 * std::llabs(by - ay);
  const int64_t sx = bx > ax ? 1 : -1, sy = by > ay ? 1 : -1;
  const bool x_major = dy2 < dx2;
  const int64_t major2 = x_major ? dx2 : dy2, minor2 = x_major ? dy2 : dx2;
  // Bresenham's method with doubled values, which keep the halves whole. For (0, 0) to (5, 2),
  // major2 is 10, minor2 is 4 and err starts at -1; the pixels are (0, 0), (1, 0), (2, 1), (3, 1),
  // (4, 2) and (5, 2).
  int64_t err = minor2 - (major2 >> 1);
  int64_t x = ax, y = ay;
  for (int64_t step = 0; step <= major2 / 2; ++step) {
    const int32_t px = Clamp32(x - originX), py = Clamp32(y - originY);
    if (indexed)
      implementation->SetPixel(px, py, index);
    else
      implementation->SetPixelColor(px, py, colour);
    if (err >= 0) {
      if (x_major) y += sy;
      else x += sx;
      err -= major2;
    }
    if (x_major) x += sx;
    else y += sy;
    err += minor2;
  }
  return 1;
}

int32_t cSurfaceHandle::RectangleSolid(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill_colour,
                                       int32_t border, uint32_t border_colour, int32_t filled) {
  const int64_t l = std::min(left, right), r = std::max(left, right);
  const int64_t t = std::min(top, bottom), b = std::max(top, bottom);
  const int64_t w = border;
  auto fill = [&](int64_t x, int64_t y, int64_t cw, int64_t ch, uint32_t colour) {
    if (cw > 0 && ch > 0) FillRectColor(Clamp32(x), Clamp32(y), Clamp32(cw), Clamp32(ch), colour);
  };
  // The right and bottom ends are exclusive. For a box from (0, 0) to (10, 8) with border 2 the
  // interior starts at (2, 2) and is 6 by 4. A border that leaves no interior makes fill skip it.
  if (filled) fill(l + w, t + w, r - l - 2 * w, b - t - 2 * w, fill_colour);
  if (w > 0) {
    fill(l, t, r - l, w, border_colour);
    fill(l, t, w, b - t, border_colour);
    fill(l, b - w, r - l, w, border_colour);
    fill(r - w, t, w, b - t, border_colour);
  }
  return 1;
}

int32_t cSurfaceHandle::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                  uint32_t colour) {
  if (width == 0) return 0;
  return RectangleSolid(left, top, right, bottom, 0, width, colour, 0);
}

namespace {

// One segment of the seed fill: the row it was found on, its span, and the
// direction of the row to look at next.
struct Segment {
  int32_t y, left, right, dir;
};

// The scan-line seed fill over `source` (read) and `target` (written).
class SeedFill {
 public:
  SeedFill(cSurfaceImplementation* source, cSurfaceImplementation* target, uint32_t seed, uint32_t colour,
           uint32_t index, int32_t tolerance)
      : source_(source), target_(target), seed_(seed), colour_(colour), index_(index), tolerance_(tolerance) {}

  // False when memory ran out.
  bool Run(int32_t x, int32_t y) {
    box_ = {x, y, x, y};
    // A segment asks for the row at y + dir. The second entry is popped first and fills the seed's
    // own row; this one looks at the row below the seed later.
    Push(y, x, x, 1);
    Push(y + 1, x, x, -1);
    while (!stack_.empty()) {
      const Segment s = stack_.back();
      stack_.pop_back();
      if (!Row(s.y + s.dir, s) || failed_) return !failed_;
    }
    return !failed_;
  }
  platform::RECT box_{};

 private:
  bool Close(uint32_t a, uint32_t b, int shift) const {
    // Each channel is compared on its own: with tolerance 10, channel values 100 and 110 match,
    // and 100 and 111 do not.
    return std::abs(int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF)) <= tolerance_;
  }
  bool Fillable(int32_t x, int32_t y) {
    uint32_t c = 0, t = 0;
    if (!source_->GetPixelColor(x, y, &c) || !target_->GetPixelColor(x, y, &t)) return false;
    c &= 0xFFFFFF;
    // The last test keeps finished pixels from being filled again, since with a wide tolerance the
    // new colour may itself match the seed. It reads the target because the source stays unchanged
    // while a temporary surface is being filled.
    return Close(c, seed_, 0) && Close(c, seed_, 8) && Close(c, seed_, 16) && (t & 0xFFFFFF) != colour_;
  }
  void Fill(int32_t x, int32_t y) {
    if (target_->depth == 8)
      target_->SetPixel(x, y, index_);
    else
      target_->SetPixelColor(x, y, colour_);
    box_.left = std::min(box_.left, x);
    box_.right = std::max(box_.right, x);
    box_.top = std::min(box_.top, y);
    box_.bottom = std::max(box_.bottom, y);
  }
  void Push(int32_t y, int32_t left, int32_t right, int32_t dir) {
    const int64_t next = int64_t(y) + dir;
    // Rows outside the surface are dropped here, so Row needs no vertical test.
    if (next < 0 || next >= source_->height) return;
    try {
      stack_.push_back({y, left, right, dir});
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
  }
  // Heckbert's scan-line step for the row y reached from segment s.
  bool Row(int32_t y, const Segment& s) {
    // Fills leftwards from the left end of the parent span. x stops one short of the last filled
    // pixel, so x < s.left tells that at least one was filled.
    int64_t x = s.left;
    for (; x >= 0 && Fillable(int32_t(x), y); --x) Fill(int32_t(x), y);
    int64_t l = x + 1;
    if (x < s.left) {
      if (l < s.left) Push(y, int32_t(l), s.left - 1, -s.dir);
      x = int64_t(s.left) + 1;
    } else {
      l = -1;  // nothing at the left end: go search
    }
    for (;;) {
      if (l >= 0) {
        for (; x < source_->width && Fillable(int32_t(x), y); ++x) Fill(int32_t(x), y);
        Push(y, int32_t(l), int32_t(x - 1), s.dir);
        // Parts that stick out past the parent span are sent back, as the row it came from may be
        // open there. For a parent span of 5 to 8 and open pixels 3 to 10, the run 3 to 10 goes on
        // in the same direction, while 3 to 4 and 9 to 10 go the opposite way.
        if (x > int64_t(s.right) + 1) Push(y, s.right + 1, int32_t(x - 1), -s.dir);
      }
      // Pixel x has just been found closed, so the search starts one further on. An open pixel up
      // to the parent's right end starts a new run; beyond that end the row is done.
      for (++x; x <= s.right && !Fillable(int32_t(x), y); ++x) {
      }
      l = x;
      if (x > s.right) return true;
    }
  }

  cSurfaceImplementation* source_;
  cSurfaceImplementation* target_;
  uint32_t seed_, colour_, index_;
  int32_t tolerance_;
  std::vector<Segment> stack_;
  bool failed_ = false;
};

struct SurfaceDeleter {
  // Lets unique_ptr release a surface through its own Delete on each way out of the flood fill.
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};

}  // namespace

int32_t cSurfaceHandle::FloodFillEx(int32_t x, int32_t y, int32_t* left, int32_t* top, int32_t* right,
                                    int32_t* bottom, uint32_t colour, uint32_t blit_flags, int32_t tolerance,
                                    uintptr_t, int32_t effect, uintptr_t parameter) {
  cSurfaceImplementation* s = implementation;
  const int32_t ix = X(x), iy = Y(y);
  uint32_t index = 0;
  const uint32_t n = HeldColour(s, colour, &index);
  uint32_t seed = 0;
  if (!s->GetPixelColor(ix, iy, &seed)) return 0;  // outside the clip rectangle
  seed &= 0xFFFFFF;
  if (n == seed) return 0;
  std::unique_ptr<cSurfaceImplementation, SurfaceDeleter> temporary;
  cSurfaceImplementation* target = s;
  // With an effect parameter the fill goes to a blank surface whose key is 0, and is then blitted
  // over this one with the effect. A fill of colour 0 could not be told from that key, so it is
  // drawn directly.
  if (n != 0 && parameter != 0) {
    temporary.reset(s->Create(s->width, s->height));
    if (!temporary) return 0;
    int32_t cx, cy, cw, ch;
    s->GetClipRect(&cx, &cy, &cw, &ch);
    // The same clip rectangle keeps the fill on the temporary surface within the limits that hold
    // for this one.
    temporary->SetClipRect(cx, cy, cw, ch);
    temporary->FillRect(0, 0, s->width, s->height, 0);
    temporary->SetTransparentColor(0);
    target = temporary.get();
  }
  SeedFill fill(s, target, seed, n, index, tolerance);
  if (!fill.Run(ix, iy)) return 0;
  if (temporary) temporary->Blit(s, 0, 0, 0, 0, s->width, s->height, 1, effect, parameter, blit_flags);
  const platform::RECT& b = fill.box_;
  if (left) *left = Clamp32(int64_t(b.left) + originX);
  if (top) *top = Clamp32(int64_t(b.top) + originY);
  // The box holds the last filled pixel, while the caller gets exclusive right and bottom ends.
  // Columns 3 to 7 with originX 10 come out as left 13 and right 18.
  if (right) *right = Clamp32(int64_t(b.right) + 1 + originX);
  if (bottom) *bottom = Clamp32(int64_t(b.bottom) + 1 + originY);
  return 1;
}

int32_t cSurfaceHandle::FloodFill(int32_t x, int32_t y, uint32_t colour, uint32_t blit_flags, int32_t tolerance,
                                  uintptr_t unused, int32_t effect, uintptr_t parameter) {
  return FloodFillEx(x, y, nullptr, nullptr, nullptr, nullptr, colour, blit_flags, tolerance, unused, effect,
                     parameter);
}

int32_t cSurfaceHandle::CropToOpaque(platform::RECT* rect) {
  platform::RECT box{};
  if (!implementation->GetOpaqueRect(&box)) return 0;
  // Written before the size tests, so the caller learns the box even when no cropping follows.
  if (rect) *rect = box;
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0 || (w >= implementation->width && h >= implementation->height)) return 0;
  cSurfaceImplementation* cropped = implementation->Create(w, h);
  if (!cropped) return 0;
  implementation->Blit(cropped, 0, 0, box.left, box.top, w, h, 0, 0, 0, kBlitCopyAlpha);
  SetSurfacePrototype(this, cropped);
  return 1;
}

int32_t cSurfaceHandle::CropToOpaqueSimple() { return CropToOpaque(nullptr); }

void GetRotatedSize(int32_t* width, int32_t* height, float angle) {
  if (!width || !height || !std::isfinite(angle)) return;
  // Negative angles are raised by one turn, so -90 becomes 270. An angle of -360 comes out as 360,
  // not 0, which is why 360 is tested below.
  const double a = std::fmod(double(angle), 360.0) + (angle < 0 ? 360.0 : 0.0);
  if (a == 90.0 || a == 270.0) {
    std::swap(*width, *height);
  } else if (a != 180.0 && a != 0.0 && a != 360.0) {
    platform::RECT r{0, 0, *width, *height};
    GetRotatedRect(&r, nullptr, nullptr, angle);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
  }
}

namespace {

// An angle in degrees as 0 <= a < 360; false when it is not finite.
bool NormalAngle(double angle, double* out) {
  if (!std::isfinite(angle)) return false;
  // fmod keeps the sign of the angle, so -450 gives -90 here, and the next line makes it 270.
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  *out = a;
  return true;
}

int32_t TurnInto(cSurfaceHandle* self, cSurfaceHandle* dest, double a, int32_t antialias, uint32_t colour,
                 int32_t key) {
  cSurfaceImplementation* s = self->implementation;
  if (a == 90.0) return s->Rotate90(dest->implementation, 0);
  if (a == 270.0) return s->Rotate90(dest->implementation, 1);
  // Mirroring along both axes is a half turn: pixel (x, y) ends at (w - 1 - x, h - 1 - y).
  if (a == 180.0) {
    self->CopyTo(dest);
    dest->MirrorXAll();
    return dest->MirrorYAll();
  }
  return s->Rotate(dest->implementation, float(a), antialias, colour, key);
}

int32_t MakeAndTurn(cSurfaceHandle* self, cSurfaceHandle* dest, double a, int32_t antialias, uint32_t colour) {
  cSurfaceImplementation* s = self->implementation;
  if (a == 90.0 || a == 270.0) {
    // A quarter turn swaps the sides, so a 200 by 100 source needs a 100 by 200 destination.
    if (!dest->Create(s->height, s->width, self)) return 0;
    return s->Rotate90(dest->implementation, a == 270.0 ? 1 : 0);
  }
  if (a == 180.0) {
    if (!dest->Create(s->width, s->height, self)) return 0;
    return TurnInto(self, dest, a, antialias, colour, 1);
  }
  int32_t w = s->width, h = s->height;
  GetRotatedSize(&w, &h, float(a));
  if (w <= 0 || h <= 0 || !dest->Create(w, h, self)) return 0;
  // A slanted image leaves the corners of its bounding box uncovered, so the whole destination
  // gets the colour before the turn.
  dest->FillColor(colour);
  return TurnInto(self, dest, a, antialias, colour, 1) ? 1 : 0;
}

}  // namespace

int32_t cSurfaceHandle::Rotate90Copy(cSurfaceHandle* dest, int32_t angle, int32_t antialias, uint32_t colour,
                                     int32_t key) {
  double a = 0;
  // Any whole number of degrees is accepted, not just quarter turns. The destination is used at
  // the size it has, whereas Rotate90Into creates it to fit.
  if (!dest || !NormalAngle(angle, &a)) return 0;
  return TurnInto(this, dest, a, antialias, colour, key);
}

int32_t cSurfaceHandle::RotateCopy(cSurfaceHandle* dest, double angle, int32_t antialias, uint32_t colour,
                                   int32_t key) {
  double a = 0;
  if (!dest || !NormalAngle(angle, &a)) return 0;
  return TurnInto(this, dest, a, antialias, colour, key);
}

int32_t cSurfaceHandle::Rotate90Into(cSurfaceHandle* dest, int32_t angle, int32_t antialias, uint32_t colour) {
  double a = 0;
  if (!dest || !NormalAngle(angle, &a)) return 0;
  return MakeAndTurn(this, dest, a, antialias, colour);
}

int32_t cSurfaceHandle::RotateInto(cSurfaceHandle* dest, double angle, int32_t antialias, uint32_t colour) {
  double a = 0;
  if (!dest || !NormalAngle(angle, &a)) return 0;
  return MakeAndTurn(this, dest, a, antialias, colour);
}

int32_t cSurfaceHandle::EllipseGDI(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill_colour,
                                   int32_t pen_width, uint32_t pen_colour, int32_t filled) {
  const bool device_origin = implementation->HasDeviceOrigin();
  int64_t l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom), b = std::max(top, bottom);
  if (!device_origin) l -= originX, r -= originX, t -= originY, b -= originY;
  if (pen_width > 0) {
    // The outline lies inside the box.
    l += pen_width / 2, t += pen_width / 2;
    // A GDI pen is centred on the outline, so about half its width comes off each side. With width
    // 4 a box from 0 to 10 becomes 2 to 9; the right side gives up one less because GDI leaves out
    // the right and bottom edge of the box.
    r -= (pen_width - 1) / 2, b -= (pen_width - 1) / 2;
  }
  return DrawOnDC(this, filled, fill_colour, pen_width, pen_colour, 0, [&](platform::HDC dc) {
    platform::Ellipse(dc, Clamp32(l), Clamp32(t), Clamp32(r), Clamp32(b));
  });
}

int32_t cSurfaceHandle::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                uint32_t colour) {
  if (width == 0) return 0;
  return EllipseGDI(left, top, right, bottom, 0, width, colour, 0);
}

int32_t cSurfaceHandle::PolygonGDI(const platform::POINT* points, int32_t count, uint32_t fill_colour,
                                   int32_t pen_width, uint32_t pen_colour, int32_t filled) {
  if (!points || count < 1) return 0;
  std::vector<platform::POINT> moved;
  try {
    // The caller's points are const, so the shift by the origin is made on a copy. Running out of
    // memory here ends the call with 0 before a device context is taken.
    moved.assign(points, points + count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!implementation->HasDeviceOrigin())
    for (platform::POINT& p : moved) p = {Clamp32(int64_t(p.x) - originX), Clamp32(int64_t(p.y) - originY)};
  return DrawOnDC(this, filled, fill_colour, pen_width, pen_colour, 0, [&](platform::HDC dc) {
    platform::Polygon(dc, moved.data(), count);
  });
}

int32_t cSurfaceHandle::Polygon(const platform::POINT* points, int32_t count, int32_t width, uint32_t colour) {
  // Without a pen, and with filling off, nothing would be drawn, so width 0 is refused.
  if (width == 0) return 0;
  return PolygonGDI(points, count, 0, width, colour, 0);
}
