/*
 * Paints surfaces with a flat colour, a two-colour gradient in bands or a repeated tile. Requests
 * enter through cSurfaceHandle::FillRectWith and FillWith, which call the fill's virtual FillRect
 * or FillSurface. The base FillSurface passes the whole handle on to FillRect, which serves the
 * flat and tiled fills; the gradient overrides it, because its offset counts only there. Flat and
 * tiled fills draw through facade calls with the origin added back, while the gradient hands four
 * corner colours to a driver surface or paints bands on the surface's DC between GetDC and
 * ReleaseDC.
 */
#include "runtime/surface/Fills.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/raster/FloatToInt.h"

namespace {

constexpr uint32_t kVisibleBlack = 8;  // red 8: black that is not the transparent 0

uint32_t Visible(uint32_t colour) { return colour == 0 ? kVisibleBlack : colour; }

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Only the low 16 bits of each coordinate survive: (-1, 2) packs to 0x0002FFFF.
uint32_t PackOffset(int32_t x, int32_t y) { return (uint32_t(x) & 0xFFFF) | uint32_t(y) << 16; }

// FillRect with a solid brush of the colour, deleted afterwards; the part
// inside the surface only (bands may reach far beyond it).
void GdiFillRect(platform::HDC dc, const cSurfaceHandle* surface, int64_t left, int64_t top, int64_t right,
                 int64_t bottom, uint32_t colour) {
  // Clipping is done in 64 bits, before the narrowing to RECT, so band edges beyond the int32_t
  // range still give the right visible part. A band that is empty or wholly outside ends here
  // without creating a brush.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, surface->implementation->width);
  bottom = std::min<int64_t>(bottom, surface->implementation->height);
  if (right <= left || bottom <= top) return;
  const platform::RECT r{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
  platform::HBRUSH brush = platform::CreateSolidBrush(colour);
  if (!brush) return;
  platform::FillRect(dc, &r, brush);
  platform::DeleteObject(brush);
}

// The result of a non-negative remainder, for tile phases.
int64_t Phase(int64_t v, int64_t m) {
  // The remainder in C++ takes the sign of v, so a negative one is moved up by m: Phase(-3, 10) is
  // 7. m must be above 0.
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

}  // namespace

void FixBlackColor(uint32_t* colour) {
  if (colour && *colour == 0) *colour = kVisibleBlack;
}

CFillData::~CFillData() = default;
int32_t CFillData::SetOffset(int32_t, int32_t) { return 0; }

// The width and height passed in are ignored; the size comes from the handle.
int32_t CFillData::FillSurface(cSurfaceHandle* handle, int32_t, int32_t, int32_t keep_opaque) {
  if (!handle) return 0;
  return FillRect(handle, 0, 0, handle->GetWidth(), handle->GetHeight(), keep_opaque);
}

int32_t CFillData::FillRect(cSurfaceHandle*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

CFillFlat::CFillFlat(uint32_t colour) : color(Visible(colour)) {}

int32_t CFillFlat::FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t keep_opaque) {
  if (!handle) return 0;
  // color is a public field and can be 0 again after construction, so it is checked once more
  // here. Only an exact 0 is replaced; other dark colours pass unchanged.
  const uint32_t c = keep_opaque ? Visible(color) : color;
  // The facade takes a position and a size, so the exclusive right and bottom become differences,
  // worked out in 64 bits to avoid overflow.
  return handle->FillRectColor(Clamp32(int64_t(left) + handle->originX), Clamp32(int64_t(top) + handle->originY),
                               Clamp32(int64_t(right) - left), Clamp32(int64_t(bottom) - top), c);
}

CFillDir::CFillDir(uint32_t colour1, uint32_t colour2, int32_t is_vertical, int32_t offset_x, int32_t offset_y)
    : offsetX(offset_x), offsetY(offset_y), color1(Visible(colour1)), color2(Visible(colour2)),
      vertical(is_vertical) {}

// The offset moves the bands in FillSurface only; FillRect starts its gradient at the rectangle's
// own edge.
int32_t CFillDir::SetOffset(int32_t x, int32_t y) {
  const uint32_t previous = PackOffset(offsetX, offsetY);
  offsetX = x;
  offsetY = y;
  return int32_t(previous);
}

void CFillDir::SetColors(uint32_t colour1, uint32_t colour2) {
  color1 = colour1;
  color2 = colour2;
}

void CFillDir::SetVertical(int32_t flag) { vertical = flag; }

// Compares the three low bytes and ignores the top one. Going from 0x000008 to 0x0000FF gives 247
// bands, so the red channel moves by one per band. Equal colours still give 1, which keeps the
// divisions by the band count valid.
int32_t CFillDir::BandCount() const {
  int32_t bands = 1;
  for (int shift = 0; shift < 24; shift += 8)
    bands = std::max(bands, std::abs(int32_t(color2 >> shift & 0xFF) - int32_t(color1 >> shift & 0xFF)));
  return bands;
}

// k = 0 gives color1, and color2 would be reached at k = BandCount(). With red going from 10 to 13
// there are 3 bands, painted 10, 11 and 12. FillSurface can pass a k beyond the last band when an
// offset is set.
uint32_t CFillDir::BandColour(int64_t k, int32_t keep_opaque) const {
  const double bands = BandCount();
  uint32_t channel[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t from = int32_t(color1 >> (8 * i) & 0xFF), to = int32_t(color2 >> (8 * i) & 0xFF);
    const double step = (to - from) / bands;
    channel[i] = uint32_t(TruncateToInt32(from + double(k) * step)) & 0xFF;
  }
  // Lifts one channel to 8 so that the colour stays distinct from the transparent black. Blue or
  // green is chosen only when strictly the largest; a tie for the top goes to red. So (3, 3, 5)
  // becomes (3, 3, 8), but (4, 6, 6) becomes (8, 6, 6).
  if (keep_opaque && channel[0] <= 7 && channel[1] <= 7 && channel[2] <= 7) {
    const uint32_t r = channel[0], g = channel[1], b = channel[2];
    if (b > r && b > g) channel[2] = 8;
    else if (g > r && g > b) channel[1] = 8;
    else channel[0] = 8;
  }
  return channel[0] | channel[1] << 8 | channel[2] << 16;
}

namespace {

// Driver surfaces draw gradients themselves from the four corner colours.
bool DriverGradient(cSurfaceHandle* handle, const CFillDir& fill, int64_t left, int64_t top, int64_t right,
                    int64_t bottom) {
  // False means that nothing was drawn and the caller must paint the bands itself. For kinds 5 and
  // 6 the answer is true whatever the hook does, and neither the offset nor keep_opaque reaches
  // it.
  const int32_t kind = handle->GetDriverKind();
  if (kind != 5 && kind != 6) return false;
  const uint32_t c1 = fill.color1, c2 = fill.color2;
  // As listed, the left side has c1 and the right side c2. The vertical case swaps two corners, so
  // that the top has c1 and the bottom c2. The hook gets the address of this local array, which is
  // valid only during the call.
  uint32_t corners[4] = {c1, c2, c2, c1};  // top-left, top-right, bottom-right, bottom-left
  if (fill.vertical) corners[1] = c1, corners[3] = c2;
  handle->GradientFillHook(Clamp32(left + handle->originX), Clamp32(top + handle->originY), Clamp32(right - left),
                           Clamp32(bottom - top), reinterpret_cast<uintptr_t>(corners), 0);
  return true;
}

}  // namespace

int32_t CFillDir::FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t keep_opaque) {
  if (!handle) return 0;
  if (DriverGradient(handle, *this, left, top, right, bottom)) return 1;
  platform::HDC dc = handle->GetDC();
  if (!dc) return 0;
  const int32_t bands = BandCount();
  const int64_t start = vertical ? top : left;
  // The band size may be a fraction. Ten pixels in 4 bands give u = 2.5 and edges at 0, 2, 5, 7
  // and 10. Each edge is computed from k rather than summed up, so one band ends exactly where the
  // next begins. With more bands than pixels some come out empty, and GdiFillRect skips them.
  const double u = double(vertical ? int64_t(bottom) - top : int64_t(right) - left) / bands;
  for (int32_t k = 0; u > 0 && k < bands; ++k) {
    const int64_t from = start + int64_t(k * u), to = start + int64_t((k + 1) * u);
    if (vertical)
      GdiFillRect(dc, handle, left, from, right, to, BandColour(k, keep_opaque));
    else
      GdiFillRect(dc, handle, from, top, to, bottom, BandColour(k, keep_opaque));
  }
  handle->ReleaseDC(dc);
  return 1;
}

int32_t CFillDir::FillSurface(cSurfaceHandle* handle, int32_t width, int32_t height, int32_t keep_opaque) {
  if (!handle) return 0;
  if (DriverGradient(handle, *this, 0, 0, width, height)) return 1;
  platform::HDC dc = handle->GetDC();
  if (!dc) return 0;
  // The gradient's length comes from the arguments, but the bands always span the handle's full
  // size in the other direction.
  const int64_t extent = vertical ? height : width;
  const int64_t across = vertical ? handle->GetWidth() : handle->GetHeight();
  auto paint = [&](int64_t from, int64_t to, int64_t k) {
    if (vertical)
      GdiFillRect(dc, handle, 0, from, across, to, BandColour(k, keep_opaque));
    else
      GdiFillRect(dc, handle, from, 0, to, across, BandColour(k, keep_opaque));
  };
  if (extent > 0) {
    const double h = double(extent) / BandCount();
    const double o = vertical ? offsetY : offsetX;
    // The offset starts the gradient part of the way in. With extent 100, 10 bands and offset 25,
    // h is 10, r is 5 and k is 2: pixels 0 to 5 get band 2, and band 3 starts at 5.
    const double r = std::fmod(o, h);
    int64_t k = int64_t(o / h);
    int64_t from = 0, to = int64_t(h - r);
    paint(from, to, k);
    // One band fewer than fits is painted in the loop, and the closing paint runs to extent
    // itself, so rounding leaves no strip uncovered. In the example above the loop ends at 85 and
    // the last band covers 85 to 100.
    const int64_t further = int64_t((double(extent) - (h - r)) / h) - 1;
    for (int64_t i = 1; i <= further; ++i) {
      from = to;
      to = int64_t((h - r) + double(i) * h);
      paint(from, to, ++k);
    }
    paint(to, extent, k + 1);
  }
  handle->ReleaseDC(dc);
  return 1;
}

CFillMosaic::CFillMosaic(cSurfaceHandle* tile, int32_t offset_x, int32_t offset_y)
    : image(tile), offsetX(offset_x), offsetY(offset_y) {}

// Unlike the gradient's, this offset counts for FillRect and FillSurface alike, since the base
// FillSurface ends in FillRect.
int32_t CFillMosaic::SetOffset(int32_t x, int32_t y) {
  const uint32_t previous = PackOffset(offsetX, offsetY);
  offsetX = x;
  offsetY = y;
  return int32_t(previous);
}

int32_t CFillMosaic::FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t) {
  if (!handle || !image) return 0;
  const int64_t tw = image->GetWidth(), th = image->GetHeight();
  if (tw <= 0 || th <= 0) return 1;  // an empty tile paints nothing
  // Only the part inside the surface is tiled; the phase stays that of the
  // whole rectangle.
  const int64_t l = std::max<int64_t>(left, 0), t = std::max<int64_t>(top, 0);
  const int64_t r = std::min<int64_t>(right, handle->implementation->width);
  const int64_t b = std::min<int64_t>(bottom, handle->implementation->height);
  const int64_t ox = int64_t(handle->originX), oy = int64_t(handle->originY);
  const int64_t ix = int64_t(image->originX), iy = int64_t(image->originY);
  // The phase is counted from the surface's 0, not from the rectangle's edge, so neighbouring
  // rectangles continue one pattern. With a tile 10 wide, offset 3 and left 4, sx starts at 7: the
  // first piece is 3 wide, and whole tiles follow from x = 7. The phase stays below the tile size,
  // so each step moves on by at least one pixel.
  for (int64_t y = t, sy = Phase(int64_t(offsetY) + t, th); y < b; y += th - sy, sy = 0) {
    const int64_t h = std::min(th - sy, b - y);
    for (int64_t x = l, sx = Phase(int64_t(offsetX) + l, tw); x < r; x += tw - sx, sx = 0) {
      const int64_t w = std::min(tw - sx, r - x);
      image->Blit(handle, Clamp32(x + ox), Clamp32(y + oy), Clamp32(sx + ix), Clamp32(sy + iy), int32_t(w),
                  int32_t(h), 0, 0, 0, 0);
    }
  }
  return 1;
}

int32_t cSurfaceHandle::FillRectWith(int32_t x, int32_t y, int32_t w, int32_t h, CFillData* fill) {
  if (!fill) return 0;
  // The far edges are built from the converted corner plus the size, clamped so that a huge w or h
  // cannot wrap round.
  return fill->FillRect(this, X(x), Y(y), Clamp32(int64_t(X(x)) + w), Clamp32(int64_t(Y(y)) + h), 0);
}

int32_t cSurfaceHandle::FillWith(CFillData* fill) {
  if (!fill) return 0;
  // The base FillSurface ignores these sizes; CFillDir takes them as the length over which its
  // bands are spread.
  return fill->FillSurface(this, 0x7FFFFFFF, 0x7FFFFFFF, 0);
}
