// A sprite against the playfield: by rectangle, or by its mask placed,
// scaled and turned as the host asks.
#include <algorithm>

#include "runtime/core/ImageBank.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/MaskBits.h"
#include "runtime/services/MaskGeometry.h"
#include "runtime/services/Playfield.h"
#include "runtime/services/Sprites.h"
#include "runtime/surface/BankImages.h"

namespace korvex {
namespace {

constexpr uint32_t kRectanglesOnly = 0x100;
constexpr uint32_t kMaskKindSolid = 0x1000;

// A positive rows keeps only the lowest rows of the box while its bottom edge stays put: top 10,
// height 40 and rows 6 give top 44 and height 6. A box shorter than rows is left whole.
int32_t TestBox(AppWindow* w, int64_t left, int64_t top, int64_t width, int64_t height, int32_t rows, int32_t plane) {
  if (rows > 0) {
    const int64_t kept = std::min<int64_t>(rows, height);
    top += height - kept;
    height = kept;
  }
  // The sums are made in 64 bits and saturated here, so that coordinates near the 32-bit limits do
  // not wrap round to the other side.
  auto c32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return TestPlayfieldRect(w, c32(left), c32(top), c32(width), c32(height), plane);
}

// The displayed rectangle moved with the sprite to x, y.
int32_t TestShownBox(AppWindow* w, const Sprite* s, int32_t x, int32_t y, int32_t rows, int32_t plane) {
  // Keeps the offset between the shown position and the shown rectangle: a sprite shown at x 100
  // with its left edge at 90, tested at x 200, starts at 190.
  const SpriteRect& r = s->shown_rect;
  return TestBox(w, int64_t(x) + r.left - s->shown.x, int64_t(y) + r.top - s->shown.y, int64_t(r.right) - r.left,
                 int64_t(r.bottom) - r.top, rows, plane);
}

const void* SpriteMaskRecord(AppWindow* w, Sprite* s, int32_t image) {
  // For an owner-drawn sprite shown_image holds the address of the host's callback, not an image
  // number, so it must not be looked up in the bank.
  if (s->flags & kSpriteOwnerDrawn) {
    auto callback = reinterpret_cast<SpriteCallback>(s->shown_image);
    return callback ? reinterpret_cast<const void*>(callback(s, 4, kMaskKindSolid)) : nullptr;
  }
  return GetImageMask(w->context, image ? image : int32_t(s->shown_image), 0);
}

}  // namespace

int32_t TestSpriteWithPlayfield(AppWindow* w, Sprite* s, int32_t image, int32_t x, int32_t y, float angle, float sx,
                                float sy, int32_t rows, int32_t plane) {
  // The mask buffer is required even for the rectangle tests below.
  if (!w || !s || !w->mask_buffer) return 0;
  if (w->mask_mode == 0 || (s->flags & kRectanglesOnly)) {
    ImageInfo info{};
    // An image other than the displayed one is placed by its own size and hot spot; if its info
    // cannot be had, the displayed rectangle is used.
    if (image != 0 && uintptr_t(image) != s->shown_image && !(s->flags & kSpriteOwnerDrawn) && w->context &&
        GetImageInfo(w->context, image, &info))
      return TestBox(w, int64_t(x) - info.hotX, int64_t(y) - info.hotY, info.width, info.height, rows, plane);
    return TestShownBox(w, s, x, y, rows, plane);
  }
  const uint8_t* bits = PlayfieldPlane(w, plane);
  if (!bits) return 0;
  MaskView m;
  // No mask to be had: the displayed rectangle stands in for it.
  if (!ReadMask(SpriteMaskRecord(w, s, image), &m)) return TestShownBox(w, s, x, y, rows, plane);
  int32_t hx = m.hot_x, hy = m.hot_y;
  if (s->flags & kSpriteNoHotSpot) hx = hy = 0;
  const bool scaled = sx != 1 || sy != 1;
  const int64_t row = w->mask_row_bytes;
  // The mask holds one bit per pixel, so a row of 10 bytes is 80 pixels wide. mask_bottom is
  // inclusive, hence the + 1.
  const int32_t pw = int32_t(row * 8), ph = int32_t(int64_t(w->mask_bottom) - w->mask_top + 1);
  const int64_t px = int64_t(x) + w->mask_x_offset, py = int64_t(y) + w->mask_y_offset;
  // The rotated test takes the hot spot unscaled, together with the scales and the row limit, so
  // it must run before the lines below scale hx and hy.
  if (angle != 0) {
    return TestPlaneWithRotatedRows(bits, row, w->mask_left, w->mask_top, pw, ph, m.bits, m.row_bytes, m.width,
                                    m.height, TruncToInt(double(px)), TruncToInt(double(py)), hx, hy, sx, sy, scaled,
                                    angle, rows);
  }
  int64_t height = m.height;
  if (scaled) hx = TruncToInt(double(hx) * sx), hy = TruncToInt(double(hy) * sy), height = TruncToInt(double(m.height) * sy);
  int64_t left = int64_t(x) - hx, top = int64_t(y) - hy;
  const uint8_t* start = m.bits;
  if (rows > 0) {
    const int64_t kept = std::min<int64_t>(rows, height);
    top += height - kept;
    // Rows cut off are counted at the scaled size and turned back into mask rows: 40 rows at sy 2
    // stand 80 high, so rows 6 cuts 74 and skips 37 mask rows.
    const int64_t skip = scaled ? (sy != 0 ? TruncToInt(double(height - kept) / sy) : 0) : height - kept;
    start += std::clamp<int64_t>(skip, 0, m.height) * m.row_bytes;
    height = kept;
  }
  left += w->mask_x_offset, top += w->mask_y_offset;
  if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return 0;
  if (scaled) {
    const int64_t mask_rows = sy != 0 ? TruncToInt(double(height) / sy) : height;
    // Mask rows left from start on; the limit keeps the separate truncations of skip and mask_rows
    // from reading past the end of the mask.
    const int64_t available = m.height - (start - m.bits) / std::max<int64_t>(m.row_bytes, 1);
    return TestPlaneWithScaledRows(bits, row, start, m.row_bytes, w->mask_left, w->mask_top, pw, ph, int32_t(left),
                                   int32_t(top), m.width, int32_t(std::min(mask_rows, available)), sx, sy);
  }
  return TestOverlapStride(bits, row, start, m.row_bytes, w->mask_left, w->mask_top, pw, ph, left, top, m.width,
                           height);
}

}  // namespace korvex
