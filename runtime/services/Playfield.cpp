/*
 * Keeps a window's collision mask: one or two bit planes in a single buffer held by AppWindow,
 * along with bounds, a clip rectangle and a scroll offset. The Create functions pick bounds
 * aligned to 16 columns and Allocate lays out the planes; the drawing functions then set or clear
 * bits and the test functions read them. Bounds and clip include their right and bottom edges. A
 * position becomes a plane column by adding the x offset and subtracting mask_left. A plane offset
 * of -1 means there is no such plane, and both planes may share the same bits.
 */
#include "runtime/services/Playfield.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/Memory.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/MaskBits.h"
#include "runtime/surface/BankImages.h"

namespace korvex {
namespace {

// Clearing the low four bits rounds towards minus infinity, so negative values work too: -1 gives
// -16 and 31 gives 16.
int64_t FloorTo16(int64_t v) { return v & ~int64_t(15); }

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Replaces the window's mask. The old one is freed first, so a failure leaves the window without a
// buffer. The callers pass a left that is a multiple of 16 and a right one below such a multiple,
// so the width divides evenly into bytes.
int32_t Allocate(AppWindow* w, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t planes) {
  FreePlayfieldMask(w);
  if (right < left || bottom < top || !Fits32(left) || !Fits32(right) || !Fits32(top) || !Fits32(bottom)) return 0;
  const int64_t row_bytes = (right - left + 1) / 8;
  const int64_t plane_size = (bottom - top + 1) * row_bytes;
  // Room for two planes is checked whichever are requested; this also keeps plane_size and the
  // offset of plane 1 within int32.
  if (row_bytes > UINT16_MAX || 2 * plane_size + 4 > UINT32_MAX) return 0;
  w->mask_left = int32_t(left), w->mask_top = int32_t(top), w->mask_right = int32_t(right);
  w->mask_bottom = int32_t(bottom);
  w->mask_clip_left = w->mask_left, w->mask_clip_top = w->mask_top;
  w->mask_clip_right = w->mask_right, w->mask_clip_bottom = w->mask_bottom;
  w->mask_row_bytes = uint16_t(row_bytes);
  w->mask_plane_size = int32_t(plane_size);
  w->mask_x_offset = w->mask_y_offset = 0;
  int64_t total = 0;
  int32_t plane0 = -1, plane1 = -1;
  // Plane 0 alone also serves as plane 1. Asking for both (3) moves plane 1 behind plane 0; asking
  // for plane 1 alone (2) puts it at offset 0 and leaves plane 0 at -1.
  if (planes & 1) plane0 = plane1 = 0, total = plane_size;
  if (planes & 2) plane1 = int32_t(total), total += plane_size;
  if (total == 0) return 1;
  void* block = nullptr;
  if (!MemAllocZeroed(uint32_t(total + 4), &block)) return 0;
  w->mask_buffer = static_cast<uint8_t*>(block);
  // The offsets are stored only once the buffer exists; until then FreePlayfieldMask has left them
  // at -1.
  w->mask_plane0 = plane0, w->mask_plane1 = plane1;
  return 1;
}

// True when both plane numbers lead to the same bits, so work done once per plane must not be done
// twice.
bool Plane1Aliased(const AppWindow* w) { return w->mask_plane0 >= 0 && w->mask_plane1 == w->mask_plane0; }

int64_t Rows(const AppWindow* w) { return int64_t(w->mask_bottom) - w->mask_top + 1; }

// Sets or clears the inclusive plane rectangle x1..x2, y1..y2.
void PaintRect(uint8_t* plane, int64_t row_bytes, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool set) {
  // Works a byte at a time with the low bit as the leftmost column: x1 = 5 to x2 = 17 touches bits
  // 5-7, then a full byte, then bits 0-1. There is no range check, so the caller must clip first.
  for (int64_t y = y1; y <= y2; ++y) {
    uint8_t* row = plane + y * row_bytes;
    for (int64_t x = x1; x <= x2;) {
      const int32_t bit = int32_t(x & 7);
      const int32_t n = int32_t(std::min<int64_t>(8 - bit, x2 - x + 1));
      const uint8_t m = uint8_t(((1u << n) - 1) << bit);
      row[x >> 3] = set ? row[x >> 3] | m : row[x >> 3] & ~m;
      x += n;
    }
  }
}

// The clip rectangle in plane coordinates; false when empty.
bool PlaneClip(const AppWindow* w, int64_t* l, int64_t* t, int64_t* r, int64_t* b) {
  *l = int64_t(w->mask_clip_left) - w->mask_left, *r = int64_t(w->mask_clip_right) - w->mask_left;
  *t = int64_t(w->mask_clip_top) - w->mask_top, *b = int64_t(w->mask_clip_bottom) - w->mask_top;
  return *l <= *r && *t <= *b;
}

// Writes the solid pixels of `m` (top-left at plane x, y) into one plane,
// inside the clip.
void Stamp(const AppWindow* w, uint8_t* plane, const MaskView& m, int64_t x, int64_t y, bool set) {
  int64_t cl, ct, cr, cb;
  if (!PlaneClip(w, &cl, &ct, &cr, &cb)) return;
  // Both ranges are inclusive, hence the - 1; a mask wholly outside the clip leaves an empty range
  // and the loops do not run.
  const int64_t x0 = std::max(cl, x), x1 = std::min(cr, x + m.width - 1);
  const int64_t y0 = std::max(ct, y), y1 = std::min(cb, y + m.height - 1);
  for (int64_t py = y0; py <= y1; ++py) {
    const uint8_t* src = m.bits + (py - y) * m.row_bytes;
    uint8_t* row = plane + py * w->mask_row_bytes;
    for (int64_t px = x0; px <= x1;) {
      const int32_t bit = int32_t(px & 7);
      const int32_t n = int32_t(std::min<int64_t>(8 - bit, x1 - px + 1));
      // The source column px - x need not share the plane's bit position. At x = 3 the first step
      // takes source columns 0-4 and shifts them to bits 3-7. Clear source pixels leave the plane
      // as it was.
      const uint8_t bits = uint8_t(RowBits(src, px - x, n) << bit);
      row[px >> 3] = set ? row[px >> 3] | bits : row[px >> 3] & ~bits;
      px += n;
    }
  }
}

// Draws only the top edge of a mask, and only into plane 1: in each column up to six rows,
// starting at the first solid pixel. Within those rows clear pixels are written as well, unlike in
// Stamp.
void PutEdges(AppWindow* w, const MaskView& m, int64_t x, int64_t y) {
  if (!w || !w->mask_buffer || w->mask_plane1 < 0) return;
  uint8_t* plane = w->mask_buffer + w->mask_plane1;
  int64_t cl, ct, cr, cb;
  if (!PlaneClip(w, &cl, &ct, &cr, &cb)) return;
  // Near the left edge the top edges reach 16 columns past the clip.
  if (int64_t(w->mask_clip_right) - w->mask_left <= 120)
    cr = std::min<int64_t>(cr + 16, int64_t(w->mask_right) - w->mask_left);
  const int64_t x0 = std::max(cl, x), x1 = std::min(cr, x + m.width - 1);
  for (int64_t px = x0; px <= x1; ++px) {
    const int64_t u = px - x;
    int64_t v = 0;
    while (v < m.height && !Bit(m.bits + v * m.row_bytes, u)) ++v;
    // A column without a solid pixel leaves the plane alone.
    if (v == m.height) continue;
    // The strip ends with the mask: a first solid row of 10 in a mask 12 high covers rows 10 and
    // 11 only.
    for (int64_t end = std::min<int64_t>(v + 6, m.height); v < end; ++v) {
      const int64_t py = y + v;
      if (py > cb) break;
      if (py < ct) continue;
      uint8_t* byte = plane + py * w->mask_row_bytes + (px >> 3);
      const uint8_t bit = uint8_t(1u << (px & 7));
      *byte = Bit(m.bits + v * m.row_bytes, u) ? *byte | bit : *byte & ~bit;
    }
  }
}

// planes selects where to write and values whether to set or clear: planes = 3 with values = 2
// clears in plane 0 and sets in plane 1. If the planes share their bits, the second write decides.
void PutMask(AppWindow* w, const MaskView& m, int32_t x, int32_t y, uint32_t planes, uint32_t values) {
  if (!w || !w->mask_buffer) return;
  const int64_t px = int64_t(x) + w->mask_x_offset - w->mask_left;
  const int64_t py = int64_t(y) + w->mask_y_offset - w->mask_top;
  if ((planes & 1) && w->mask_plane0 >= 0) Stamp(w, w->mask_buffer + w->mask_plane0, m, px, py, values & 1);
  if ((planes & 2) && w->mask_plane1 >= 0) Stamp(w, w->mask_buffer + w->mask_plane1, m, px, py, values >> 1);
}

}  // namespace

// Any plane number other than 1 selects plane 0. The result is null if that plane does not exist.
uint8_t* PlayfieldPlane(const AppWindow* w, int32_t plane) {
  if (!w || !w->mask_buffer) return nullptr;
  const int32_t offset = plane == 1 ? w->mask_plane1 : w->mask_plane0;
  return offset < 0 ? nullptr : w->mask_buffer + offset;
}

int32_t CreatePlayfieldMask(AppWindow* w, int32_t mx, int32_t my, uint32_t planes) {
  if (!w) return 0;
  // Widens the window area by mx on both sides and then out to 16 columns. With mx = 10 and a
  // width of 640 the bounds are -16 to 671, or 86 bytes per row.
  const int64_t left = -FloorTo16(int64_t(mx) + 15);
  const int64_t right = FloorTo16(int64_t(w->area_width) + 31 + mx) - 1;
  return Allocate(w, left, -int64_t(my), right, int64_t(w->area_height) - 1 + my, planes);
}

int32_t CreatePlayfieldMaskRect(AppWindow* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t planes) {
  if (!w) return 0;
  // Aligns x1 to 16 columns, away from zero: 5 gives 16 and -1 gives -16.
  const int64_t left = x1 >= 0 ? FloorTo16(int64_t(x1) + 15) : FloorTo16(int64_t(x1) - 15);
  // x2 and y2 are exclusive, and the mask reaches at least to the window area's right and bottom
  // edges.
  const int64_t right = FloorTo16(std::max<int64_t>(x2, w->area_width) + 15) - 1;
  return Allocate(w, left, y1, right, std::max<int64_t>(y2, w->area_height) - 1, planes);
}

// The bounds and clip stay in place; the null buffer and the offsets of -1 are what tell the other
// functions that there is no mask.
void FreePlayfieldMask(AppWindow* w) {
  if (!w) return;
  void* block = w->mask_buffer;
  FreeAndNull(&block);
  w->mask_buffer = nullptr;
  w->mask_plane0 = w->mask_plane1 = -1;
}

// Fills whole planes, regardless of the clip. Bit 0 of values is for plane 0 and bit 1 for plane
// 1, the latter deciding when they share storage.
void ClearPlayfieldMask(AppWindow* w, uint32_t values) {
  if (!w || !w->mask_buffer) return;
  if (w->mask_plane0 >= 0) std::memset(w->mask_buffer + w->mask_plane0, values & 1 ? 0xFF : 0, w->mask_plane_size);
  if (w->mask_plane1 >= 0) std::memset(w->mask_buffer + w->mask_plane1, values & 2 ? 0xFF : 0, w->mask_plane_size);
}

// x2 and y2 are included in the fill. Returns 0 without a buffer or when the clip leaves nothing,
// otherwise 1.
int32_t FillPlayfieldRect(AppWindow* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t values) {
  if (!w || !w->mask_buffer) return 0;
  const int64_t l = std::max<int64_t>(int64_t(x1) + w->mask_x_offset, w->mask_clip_left);
  const int64_t r = std::min<int64_t>(int64_t(x2) + w->mask_x_offset, w->mask_clip_right);
  const int64_t t = std::max<int64_t>(int64_t(y1) + w->mask_y_offset, w->mask_clip_top);
  const int64_t b = std::min<int64_t>(int64_t(y2) + w->mask_y_offset, w->mask_clip_bottom);
  if (l > r || t > b) return 0;
  const int64_t ox = w->mask_left, oy = w->mask_top;
  if (w->mask_plane0 >= 0)
    PaintRect(w->mask_buffer + w->mask_plane0, w->mask_row_bytes, l - ox, t - oy, r - ox, b - oy, values & 1);
  if (w->mask_plane1 >= 0)
    PaintRect(w->mask_buffer + w->mask_plane1, w->mask_row_bytes, l - ox, t - oy, r - ox, b - oy, values & 2);
  return 1;
}

void AddImageToPlayfield(AppWindow* w, int32_t image, int32_t x, int32_t y, uint32_t values) {
  if (!w || !w->mask_buffer) return;
  PutMaskInPlayfield(w, GetImageMask(w->context, image, 0), x, y, 3, values);
}

void AddImageEdgeToPlayfield(AppWindow* w, int32_t image, int32_t x, int32_t y) {
  if (!w || !w->mask_buffer) return;
  PutMaskEdgeInPlayfield(w, GetImageMask(w->context, image, 0), x, y);
}

int32_t TestPlayfieldPoint(AppWindow* w, int32_t x, int32_t y, int32_t plane) {
  const uint8_t* bits = PlayfieldPlane(w, plane);
  if (!bits) return 0;
  const int64_t px = int64_t(x) + w->mask_x_offset, py = int64_t(y) + w->mask_y_offset;
  if (px < w->mask_clip_left || px > w->mask_clip_right || py < w->mask_clip_top || py > w->mask_clip_bottom)
    return 0;
  return Bit(bits + (py - w->mask_top) * w->mask_row_bytes, px - w->mask_left);
}

// Limited by the whole plane, not by the clip rectangle that TestPlayfieldPoint obeys.
int32_t TestPlayfieldRect(AppWindow* w, int32_t x, int32_t y, int32_t width, int32_t height, int32_t plane) {
  const uint8_t* bits = PlayfieldPlane(w, plane);
  if (!bits) return 0;
  return TestBitsInRectStride(bits, w->mask_row_bytes, int64_t(w->mask_row_bytes) * 8, Rows(w),
                              int64_t(x) + w->mask_x_offset - w->mask_left,
                              int64_t(y) + w->mask_y_offset - w->mask_top, width, height);
}

// Scrolls the mask contents by dx and dy. Without output rectangles it merely stores dx and dy as
// the new offsets. Otherwise it moves the bits and returns 1 when the caller has strips to redraw;
// on 0 the rectangles are not written.
int32_t ScrollPlayfieldMask(AppWindow* w, int32_t dx, int32_t dy, platform::RECT* columns, platform::RECT* rows) {
  if (!w || !w->mask_buffer) return 0;
  if (!columns && !rows) {
    w->mask_x_offset = dx, w->mask_y_offset = dy;
    return 0;
  }
  int64_t offset = int64_t(w->mask_x_offset) - dx;
  // Splits the horizontal scroll into whole bytes, rounded down, and a remainder of 0 to 7 kept in
  // the offset. From offset 0, dx = 3 gives -3, so b = -1 and the offset becomes 5: the bits move
  // 8 columns right and are read 5 further along, a net 3.
  const int64_t b = offset >= 0 ? offset / 8 : -((-offset + 7) / 8);
  offset -= 8 * b;
  w->mask_x_offset = int32_t(offset);
  if (b == 0 && dy == 0) return 0;
  const platform::RECT area{w->mask_left, w->mask_top, w->mask_right, w->mask_bottom};
  if (columns) {
    *columns = area;
    // The strip to redraw is wider than the bytes moved: b = -1 covers the left bound through 31
    // columns beyond it.
    if (b <= 0)
      columns->right = int32_t(std::clamp<int64_t>(area.left + 8 * ((1 - b) & ~int64_t(1)) + 15, INT32_MIN, INT32_MAX));
    else
      columns->left = int32_t(std::clamp<int64_t>(area.right - 8 * b - 7, INT32_MIN, INT32_MAX));
  }
  if (rows) {
    *rows = area;
    if (dy < 0) rows->top = int32_t(std::max<int64_t>(int64_t(area.bottom) + dy, INT32_MIN));
    if (dy > 0) rows->bottom = int32_t(std::min<int64_t>(int64_t(area.top) + dy - 1, INT32_MAX));
  }
  const int64_t row_bytes = w->mask_row_bytes, height = Rows(w);
  const int64_t shift = -b, ady = dy < 0 ? -int64_t(dy) : dy;
  // A scroll by the whole plane or more leaves nothing to move.
  if ((shift < 0 ? -shift : shift) >= row_bytes || ady >= height) return 1;
  const int64_t move_bytes = row_bytes - (shift < 0 ? -shift : shift), move_rows = height - ady;
  const int64_t src_x = shift < 0 ? -shift : 0, dst_x = shift > 0 ? shift : 0;
  const int64_t src_y = dy < 0 ? ady : 0, dst_y = dy > 0 ? ady : 0;
  auto move = [&](uint8_t* plane) {
    for (int64_t i = 0; i < move_rows; ++i) {
      const int64_t r = dy > 0 ? move_rows - 1 - i : i;  // downwards: bottom row first
      // Source and target overlap within a row, which memmove allows. Vacated bytes keep their old
      // bits until the caller redraws the strips.
      std::memmove(plane + (dst_y + r) * row_bytes + dst_x, plane + (src_y + r) * row_bytes + src_x, move_bytes);
    }
  };
  if (w->mask_plane0 >= 0) move(w->mask_buffer + w->mask_plane0);
  // A shared plane has already been moved and would otherwise scroll twice.
  if (w->mask_plane1 >= 0 && !Plane1Aliased(w)) move(w->mask_buffer + w->mask_plane1);
  return 1;
}

// A null rectangle restores the full bounds; any other is cut to them, which the drawing code
// needs to stay inside the buffer. Allocate resets the clip, so it must be set after the mask is
// created.
void SetPlayfieldClipRect(AppWindow* w, const platform::RECT* rect) {
  if (!w) return;
  w->mask_clip_left = w->mask_left, w->mask_clip_top = w->mask_top;
  w->mask_clip_right = w->mask_right, w->mask_clip_bottom = w->mask_bottom;
  if (!rect) return;
  w->mask_clip_left = std::max<int32_t>(rect->left, w->mask_left);
  w->mask_clip_top = std::max<int32_t>(rect->top, w->mask_top);
  w->mask_clip_right = std::min<int32_t>(rect->right, w->mask_right);
  w->mask_clip_bottom = std::min<int32_t>(rect->bottom, w->mask_bottom);
}

void SetPlayfieldOffset(AppWindow* w, int32_t x_offset, int32_t y_offset) {
  if (!w) return;
  w->mask_x_offset = x_offset, w->mask_y_offset = y_offset;
}

uint16_t SetCollisionMode(AppWindow* w, uint16_t mode) {
  if (!w) return 0;
  const uint16_t previous = w->mask_mode;
  w->mask_mode = mode;
  return previous;
}

void PutMaskInPlayfield(AppWindow* w, const CollisionMask* mask, int32_t x, int32_t y, uint32_t planes,
                        uint32_t values) {
  MaskView m;
  if (ReadMask(mask, &m)) PutMask(w, m, x, y, planes, values);
}

void PutMaskEdgeInPlayfield(AppWindow* w, const CollisionMask* mask, int32_t x, int32_t y) {
  MaskView m;
  // The window is checked here because its offsets are read before PutEdges runs.
  if (!w || !ReadMask(mask, &m)) return;
  PutEdges(w, m, int64_t(x) + w->mask_x_offset - w->mask_left, int64_t(y) + w->mask_y_offset - w->mask_top);
}

}  // namespace korvex
