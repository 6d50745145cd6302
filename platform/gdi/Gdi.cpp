/*
 * Keeps bitmaps and device contexts in one handle table and copies pixels between them, the screen
 * and callers' DIBs. A public call takes the table's mutex, looks its handles up, turns
 * coordinates into bitmap positions and cuts the work to DeviceContext::Limits; the internal
 * helpers expect the lock to be held already. Copies take the cheapest path that gives the right
 * pixels: whole rows for equal forms, direct conversion for unscaled DIBs, and a buffered
 * nearest-pixel stretch for the rest. The screen is one more bitmap, built on first use and kept
 * outside the table.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/display/Display.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

namespace platform {
namespace gdi_internal {

namespace {

// __builtin_ctz is undefined for 0, so an empty mask gets shift 0.
int MaskShift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
int MaskBits(uint32_t mask) { return __builtin_popcount(mask); }

}  // namespace

// Gives the stored value, an index or packed channels, not a colour; ToColor does that step. The
// leftmost pixel sits in a byte's high bits: at 1 bit, x = 10 is bit 5 of row[1], and at 4 bits an
// even x is the high half. x and y aren't checked, so callers clip first.
uint32_t Bitmap::ReadNative(int x, int y) {
  const uint8_t* row = Row(y);
  switch (bitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    case 24: return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      // The fourth byte of a 32-bit pixel isn't part of the colour and is dropped, so values
      // compare and combine as 24 bits.
      return v & 0xFFFFFF;
    }
  }
}

// The mirror of ReadNative, also without bounds checks. Below 8 bits a byte holds several pixels,
// so it is read, changed in the pixel's own bits and stored again; a plain store would wipe the
// neighbours. At 32 bits the fourth byte becomes 0.
void Bitmap::WriteNative(int x, int y, uint32_t v) {
  uint8_t* row = Row(y);
  switch (bitsPerPixel) {
    case 1: {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = uint8_t((row[x >> 3] & ~bit) | ((v & 1) ? bit : 0));
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | (v & 0xF) << shift);
      break;
    }
    case 8: row[x] = uint8_t(v); break;
    case 16:
      row[2 * x] = uint8_t(v);
      row[2 * x + 1] = uint8_t(v >> 8);
      break;
    case 24:
      row[3 * x] = uint8_t(v);
      row[3 * x + 1] = uint8_t(v >> 8);
      row[3 * x + 2] = uint8_t(v >> 16);
      break;
    default: {
      const uint32_t word = v & 0xFFFFFF;
      std::memcpy(row + 4 * x, &word, 4);
    }
  }
}

COLORREF Bitmap::ToColor(uint32_t v) const {
  if (bitsPerPixel <= 8) {
    // The colour table may be shorter than the depth allows; an index past its end reads as black.
    if (v >= colors.size()) return 0;
    const RGBQUAD& q = colors[v];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (bitsPerPixel == 16) {
    BYTE c[3];
    for (int i = 0; i < 3; ++i) {
      // Channels widen by shifting, without repeating bits.
      const uint32_t value = (v & masks[i]) >> MaskShift(masks[i]);
      // With 5:5:5 masks, green in 0x3E0 gives 31 after the shift and 31 << 3 = 248, so full white
      // reads back as 248 and not 255. With 5:6:5 green has 6 bits and 63 << 2 gives 252.
      c[i] = BYTE(value << (8 - MaskBits(masks[i])));
    }
    return RGB(c[0], c[1], c[2]);
  }
  // Native values hold red in the high byte, while a COLORREF holds it in the low one, so the
  // channels swap ends here.
  return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

// The inverse of ToColor. With a colour table it searches for the entry at the least squared RGB
// distance; deeper forms pack the channels directly. An empty table gives index 0.
uint32_t Bitmap::ToNative(COLORREF color) const {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (bitsPerPixel <= 8) {
    uint32_t best = 0;
    // Starts above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is
    // taken at once. The strict comparison below keeps the lowest index among equally near
    // entries.
    int best_distance = 1 << 30;
    for (size_t i = 0; i < colors.size(); ++i) {
      const RGBQUAD& q = colors[i];
      const int dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < best_distance) {
        best_distance = distance;
        best = uint32_t(i);
        if (distance == 0) break;
      }
    }
    return best;
  }
  if (bitsPerPixel == 16) {
    const int c[3] = {r, g, b};
    uint32_t v = 0;
    // Low bits are cut, not rounded: RGB(255, 128, 0) in 5:5:5 becomes 31, 16 and 0, packed as
    // 0x7E00.
    for (int i = 0; i < 3; ++i) v |= (uint32_t(c[i]) >> (8 - MaskBits(masks[i]))) << MaskShift(masks[i]);
    return v;
  }
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Rectangles that don't meet give an empty one, not an inverted one: columns [0, 10) and [20, 30)
// give left 20 and right 10, and right is then raised to 20. Widths and heights of the result are
// thus never negative for the callers.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The part of the bitmap this DC may touch, in bitmap coordinates. The clip is stored in device
// coordinates, so the offset is added before it is cut against the bitmap and, on screen, the DC's
// area. The result may be empty.
RECT DeviceContext::Limits() const {
  RECT limits{0, 0, bitmap->width, bitmap->height};
  if (onScreen) limits = Intersect(limits, area);
  if (hasClip) {
    const RECT c{clip.left + offset.x, clip.top + offset.y, clip.right + offset.x, clip.bottom + offset.y};
    limits = Intersect(limits, c);
  }
  return limits;
}

// x, y and limits are in bitmap coordinates already; no origin is added here. The caller passes
// limits in so that a long run of pixels needs just one Limits call.
void PlotPixel(DeviceContext& dc, const RECT& limits, int x, int y, COLORREF color, bool rop) {
  if (x < limits.left || y < limits.top || x >= limits.right || y >= limits.bottom) return;
  Bitmap& bm = *dc.bitmap;
  if (rop && dc.rop2 == kRopXor) {
    // The XOR works on stored values, not on colours, so drawing the same colour a second time
    // brings the old pixel back. At depths with a colour table it is the indexes that combine.
    bm.WriteNative(x, y, bm.ReadNative(x, y) ^ bm.ToNative(color));
  } else {
    bm.Write(x, y, color);
  }
}

Objects& Table() {
  static Objects objects;
  return objects;
}

// Takes no lock. The pointer belongs to the table and holds only until DeleteDC erases it, so
// callers keep Table().mutex for as long as they use it. An unknown or null handle is merely a key
// that isn't found; it is never dereferenced.
DeviceContext* FindDC(HDC dc) {
  auto& t = Table();
  auto it = t.dcs.find(dc);
  return it == t.dcs.end() ? nullptr : it->second.get();
}

Bitmap* FindBitmap(void* handle) {
  auto& t = Table();
  auto it = t.bitmaps.find(handle);
  return it == t.bitmaps.end() ? nullptr : it->second.get();
}

namespace {

// Bytes per row, rounded up to a multiple of 4: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
// = 4 words, 16 bytes. The product is taken in 64 bits so that a wide row can't overflow it.
int Pitch(int width, int bitsPerPixel) { return int((int64_t(width) * bitsPerPixel + 31) / 32 * 4); }

// The screen's pixels live outside the table: no handle reaches them.
Bitmap& ScreenRecord() {
  static Bitmap screen;
  return screen;
}

// The lasting copy of the screen's palette, black until set. It is separate from the screen bitmap
// so that colours set before the screen is built, or before it is built again, aren't lost.
std::vector<RGBQUAD>& ScreenColors() {
  static std::vector<RGBQUAD> colors(256, RGBQUAD{0, 0, 0, 0});
  return colors;
}

int g_screen_width = 1024, g_screen_height = 768, g_screen_bits = 32;

}  // namespace

Bitmap& Screen() {
  Bitmap& s = ScreenRecord();
  // Empty pixels mark a screen that isn't built yet or was dropped by ConfigureScreen; the next
  // call then applies the current settings. The record's address stays the same across rebuilds,
  // which the DCs pointing at it depend on.
  if (s.pixels.empty()) {
    // Depths up to 8 store one index per byte; 15 and 16 store 5:5:5.
    s.width = g_screen_width;
    s.height = g_screen_height;
    s.bitsPerPixel = g_screen_bits <= 8 ? 8 : g_screen_bits <= 16 ? 16 : g_screen_bits <= 24 ? 24 : 32;
    s.masks[0] = 0x7C00;
    s.masks[1] = 0x3E0;
    s.masks[2] = 0x1F;
    s.pitch = Pitch(s.width, s.bitsPerPixel);
    s.pixels.assign(size_t(s.pitch) * size_t(s.height), 0);
    s.colors = ScreenColors();
  }
  return s;
}

void ConfigureScreen(int width, int height, int bits_per_pixel) {
  std::lock_guard lock(Table().mutex);
  // Sides are clamped rather than refused, so the screen has at least one pixel and Screen never
  // takes a finished build for an empty one.
  g_screen_width = std::clamp(width, 1, 16384);
  g_screen_height = std::clamp(height, 1, 16384);
  g_screen_bits = bits_per_pixel;
  Bitmap& s = ScreenRecord();
  // Drops the old pixels instead of resizing them: the new screen starts out zeroed, in its new
  // form, at the next Screen call.
  s.pixels.clear();
  s.pixels.shrink_to_fit();
}

void SetScreenColors(const PALETTEENTRY* entries, int count) {
  std::lock_guard lock(Table().mutex);
  std::vector<RGBQUAD>& colors = ScreenColors();
  for (int i = 0; i < count && i < 256; ++i) colors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  // A built screen holds its own copy of the colours and needs the change too. One that isn't
  // built copies them when Screen makes it.
  if (!ScreenRecord().pixels.empty()) ScreenRecord().colors = colors;
}

}  // namespace gdi_internal

using namespace gdi_internal;

namespace {

// The 1 x 1 bitmap of a fresh memory DC; shared by all, never deleted.
Bitmap* Stock() {
  // Built once, by the first caller, which must hold the table's lock since the bitmap is added to
  // the table. Being there lets SelectObject find it by handle, so a caller can put it back before
  // deleting its own bitmap.
  static Bitmap* stock = [] {
    auto bm = std::make_unique<Bitmap>();
    bm->width = bm->height = 1;
    bm->pitch = 4;
    bm->pixels.assign(4, 0);
    Bitmap* raw = bm.get();
    Table().bitmaps[raw] = std::move(bm);
    return raw;
  }();
  return stock;
}

// Largest side we make a bitmap of, and the largest pixel block.
constexpr int kMaxSide = 32768;
// A bitmap of 32768 x 16384 at 32 bits is exactly 2^31 bytes and passes; one more row is refused.
constexpr int64_t kMaxBytes = int64_t{1} << 31;

// Callers have checked the sides against kMaxSide, which keeps the pitch within an int; only the
// product is checked here, before memory is taken. Pixels start at 0. The record's address is both
// its table key and its handle, and masks and colours are left for the caller to fill.
Bitmap* AddBitmap(int width, int height, int bitsPerPixel, bool bottomUp) {
  if (int64_t(Pitch(width, bitsPerPixel)) * height > kMaxBytes) return nullptr;
  auto bm = std::make_unique<Bitmap>();
  bm->width = width;
  bm->height = height;
  bm->bitsPerPixel = bitsPerPixel;
  bm->bottomUp = bottomUp;
  bm->pitch = Pitch(width, bitsPerPixel);
  bm->pixels.assign(static_cast<size_t>(bm->pitch) * static_cast<size_t>(height), 0);
  Bitmap* raw = bm.get();
  Table().bitmaps[raw] = std::move(bm);
  return raw;
}

// The colours a DIB's table stands for: RGBQUADs, or indexes into a palette.
std::vector<RGBQUAD> ColorTable(const BITMAPINFO* info, UINT usage, HPALETTE palette, int count) {
  // Entries start black, so a palette index with nothing behind it stays black instead of failing
  // the whole copy.
  std::vector<RGBQUAD> colors(size_t(count), RGBQUAD{0, 0, 0, 0});
  if (usage == DIB_RGB_COLORS) {
    std::memcpy(colors.data(), info->bmiColors, sizeof(RGBQUAD) * size_t(count));
    return colors;
  }
  // In the palette form the same memory holds 16-bit indexes, not RGBQUADs. They are looked up in
  // the given palette or, without one, in the screen's colours.
  const auto* indexes = reinterpret_cast<const WORD*>(info->bmiColors);
  std::vector<PALETTEENTRY> entries(256);
  UINT available = palette ? GetPaletteEntries(palette, 0, 256, entries.data()) : 0;
  if (!palette) {
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& q = ScreenColors()[size_t(i)];
      entries[size_t(i)] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    available = 256;
  }
  for (int i = 0; i < count; ++i) {
    const WORD index = indexes[i];
    if (index < available) colors[size_t(i)] = RGBQUAD{entries[index].peBlue, entries[index].peGreen, entries[index].peRed, 0};
  }
  return colors;
}

// The source side of a DIB copy.
struct SourceDib {
  const uint8_t* bits;
  Bitmap format;  // format and colours only; no pixels
  const uint8_t* Row(int y) const {
    // y counts from the top of the picture. In a bottom-up DIB the first row in memory is the
    // lowest: with a height of 10, y = 0 is stored row 9.
    int row = format.bottomUp ? format.height - 1 - y : y;
    return bits + static_cast<size_t>(row) * format.pitch;
  }
  COLORREF Read(int x, int y) const {
    // A borrowed view over the caller's bytes.
    Bitmap& view = const_cast<Bitmap&>(format);
    uint8_t* row = const_cast<uint8_t*>(Row(y));
    switch (format.bitsPerPixel) {
      case 8: return view.ToColor(row[x]);
      case 16: return view.ToColor(uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8);
      case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      default: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
  }
};

// Checks a DIB header: BI_RGB at 8, 16, 24, 32 bits, BI_BITFIELDS at 16 bits
// with 5:5:5 or 5:6:5 masks; sides within kMaxSide. Fills the format.
bool ReadFormat(const BITMAPINFO* info, UINT usage, HPALETTE palette, Bitmap* format) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bits = h.biBitCount;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // The lower bound on biHeight also makes its negation below fit. A zero or negative width, or a
  // zero height, is refused here, so later code can divide and allocate without asking again.
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide || h.biHeight > kMaxSide)
    return false;
  // Palette indexes make sense only where pixels are indexes, so DIB_PAL_COLORS is taken at 8 bits
  // alone.
  if (usage != DIB_RGB_COLORS && (usage != DIB_PAL_COLORS || bits != 8)) return false;
  format->masks[0] = 0x7C00;
  format->masks[1] = 0x3E0;
  format->masks[2] = 0x1F;
  if (h.biCompression == BI_BITFIELDS) {
    if (bits != 16) return false;
    uint32_t masks[3];
    // With BI_BITFIELDS the three words after the header are the channel masks, not colours.
    std::memcpy(masks, info->bmiColors, sizeof masks);
    const bool rgb555 = masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F;
    const bool rgb565 = masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F;
    if (!rgb555 && !rgb565) return false;
    std::memcpy(format->masks, masks, sizeof masks);
  } else if (h.biCompression != BI_RGB) {
    return false;
  }
  format->width = h.biWidth;
  format->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // The sign of biHeight carries the row order: positive is bottom-up, negative top-down. The
  // format keeps them apart, with height as a plain count.
  format->bottomUp = h.biHeight > 0;
  format->bitsPerPixel = bits;
  format->pitch = Pitch(h.biWidth, bits);
  if (int64_t(format->pitch) * format->height > kMaxBytes) return false;
  if (bits == 8) {
    // A biClrUsed of 0 means the full 256 entries, and larger counts are cut to 256, the most an
    // 8-bit index can reach. A smaller count gives a short table, and ToColor reads black past its
    // end.
    const int count = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : int(h.biClrUsed);
    format->colors = ColorTable(info, usage, palette, count);
  }
  return true;
}

// Copies w x h pixels (colour values) from a reader into the DC at the
// scaled positions; nearest pixel.
template <typename Reader>
void StretchInto(DeviceContext& dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                 int sourceHeight, int sourceLimitW, int sourceLimitH, Reader read) {
  // The buffers below hold the whole width x height, not just the visible part, so callers bound
  // that product by kMaxStretchPixels first. Both must be above 0, since they divide.
  const RECT limits = dc.Limits();
  Bitmap& dst = *dc.bitmap;
  // Read first, then write: source and destination may be the same bitmap.
  std::vector<COLORREF> block;
  std::vector<char> present;
  block.reserve(size_t(width) * size_t(height));
  for (int dy = 0; dy < height; ++dy) {
    // Nearest pixel by integer division, rounding down: 2 source columns over 4 give 0, 0, 1, 1,
    // and 4 over 2 give 0, 2. The product is 64-bit because two large sides overflow an int.
    const int64_t sy = sourceY + int64_t{dy} * sourceHeight / height;
    for (int dx = 0; dx < width; ++dx) {
      const int64_t sx = sourceX + int64_t{dx} * sourceWidth / width;
      // Positions outside the source are remembered as absent, and the second pass leaves the
      // destination as it was there. A dummy 0 still goes into the block so that both vectors stay
      // in step.
      const bool inside = sx >= 0 && sy >= 0 && sx < sourceLimitW && sy < sourceLimitH;
      block.push_back(inside ? read(int(sx), int(sy)) : 0);
      present.push_back(inside);
    }
  }
  size_t i = 0;
  for (int dy = 0; dy < height; ++dy) {
    const int64_t ty = int64_t{dc.Y(y)} + dy;
    for (int dx = 0; dx < width; ++dx, ++i) {
      const int64_t tx = int64_t{dc.X(x)} + dx;
      if (!present[i] || tx < limits.left || ty < limits.top || tx >= limits.right || ty >= limits.bottom) continue;
      dst.Write(int(tx), int(ty), block[i]);
    }
  }
}

// Keeps pixel work bounded: a stretch writes at most this many pixels.
constexpr int64_t kMaxStretchPixels = int64_t{1} << 28;

// Same pixel form at 16 bits or more: rows copy as bytes.
bool SameFormat(const Bitmap& a, const Bitmap& b) {
  // At 8 bits or less equal bytes may stand for different colours in two tables, and pixels may
  // share a byte, so those depths never count as the same. At 16 bits the masks must agree too:
  // 5:5:5 and 5:6:5 differ only there.
  if (a.bitsPerPixel != b.bitsPerPixel || a.bitsPerPixel < 16) return false;
  return a.bitsPerPixel != 16 || (a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2]);
}

// Where an unscaled copy lands: destination columns [left, right) and rows
// [top, bottom), cut by the destination's limits and by the source's `from`;
// the destination's (tx, ty) takes the source's (sourceX, sourceY).
struct CopySpan {
  int64_t tx, ty, left, right, top, bottom;
  bool empty() const { return left >= right || top >= bottom; }
};

CopySpan SpanOf(const DeviceContext& dc, int x, int y, int width, int height, int sourceX, int sourceY,
                const RECT& from) {
  // Each edge is the tightest of three: the wanted rectangle, the destination's limits, and the
  // source's edge moved into destination columns. With tx = 10, sourceX = -3 and a source starting
  // at 0, left is 10 + 0 + 3 = 13. The sums run in 64 bits, so extreme coordinates don't wrap.
  const RECT limits = dc.Limits();
  const int64_t tx = dc.X(x), ty = dc.Y(y);
  return CopySpan{tx,
                  ty,
                  std::max({tx, int64_t{limits.left}, tx + from.left - sourceX}),
                  std::min({tx + width, int64_t{limits.right}, tx + from.right - sourceX}),
                  std::max({ty, int64_t{limits.top}, ty + from.top - sourceY}),
                  std::min({ty + height, int64_t{limits.bottom}, ty + from.bottom - sourceY})};
}

// The unscaled copy between bitmaps of one form: whole clipped rows at once.
// `source_row`(y) gives row y of the source, which spans [0, source_w) x
// [0, source_h) less `from` (its own limits).
template <typename SourceRow>
void CopyRows(DeviceContext& dc, int x, int y, int width, int height, int sourceX, int sourceY, const RECT& from,
              SourceRow source_row) {
  const CopySpan s = SpanOf(dc, x, y, width, height, sourceX, sourceY, from);
  if (s.empty()) return;
  const size_t bytes = size_t(dc.bitmap->bitsPerPixel / 8);
  for (int64_t row = s.top; row < s.bottom; ++row) {
    // Columns cut off on the left are skipped in the source as well: with tx = 10, left = 13 and
    // sourceX = -3 reading starts at column 0. Needs whole bytes per pixel, which SameFormat
    // grants. Each row's address is asked for anew, because source and destination may run in
    // opposite row orders.
    const uint8_t* src = source_row(int(sourceY + (row - s.ty))) + size_t(sourceX + (s.left - s.tx)) * bytes;
    std::memcpy(dc.bitmap->Row(int(row)) + size_t(s.left) * bytes, src, size_t(s.right - s.left) * bytes);
  }
}

// The unscaled copy of a DIB in another form, pixel by pixel but without the
// stretch's buffers: a page's whole view goes through here on each paint.
void ConvertRows(DeviceContext& dc, int x, int y, int width, int height, int sourceX, int sourceY,
                 const SourceDib& src) {
  const RECT from{0, 0, src.format.width, src.format.height};
  const CopySpan s = SpanOf(dc, x, y, width, height, sourceX, sourceY, from);
  if (s.empty()) return;
  Bitmap& dst = *dc.bitmap;
  // The source column that belongs to s.left; the clipped span keeps it inside the source.
  const int64_t first = sourceX + (s.left - s.tx);
  for (int64_t row = s.top; row < s.bottom; ++row) {
    const int sy = int(sourceY + (row - s.ty));
    // Both forms store blue, green, red in that order and 32 bits just adds a byte, so three bytes
    // per pixel are copied with no trip through a COLORREF.
    if (src.format.bitsPerPixel == 32 && dst.bitsPerPixel == 24) {
      const uint8_t* in = src.Row(sy) + first * 4;
      uint8_t* out = dst.Row(int(row)) + s.left * 3;
      for (int64_t i = 0; i < s.right - s.left; ++i, in += 4, out += 3) std::memcpy(out, in, 3);
      continue;
    }
    for (int64_t tx = s.left; tx < s.right; ++tx) dst.Write(int(tx), int(row), src.Read(int(first + tx - s.left), sy));
  }
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
  std::lock_guard lock(Table().mutex);
  auto dc = std::make_unique<DeviceContext>();
  // A new memory DC has a bitmap from the start, so code that reads dc->bitmap needs no null
  // check.
  dc->bitmap = Stock();
  auto* handle = reinterpret_cast<HDC>(dc.get());
  Table().dcs[dc.get()] = std::move(dc);
  return handle;
}

// origin is the screen position of the DC's (0, 0), and area, also in screen coordinates, is the
// part it may draw on. The two are separate: drawing outside area is cut off by Limits without
// moving anything.
HDC CreateScreenAreaDC(POINT origin, RECT area) {
  std::lock_guard lock(Table().mutex);
  auto dc = std::make_unique<DeviceContext>();
  dc->bitmap = &Screen();
  dc->onScreen = true;
  dc->offset = origin;
  dc->area = area;
  auto* handle = reinterpret_cast<HDC>(dc.get());
  Table().dcs[dc.get()] = std::move(dc);
  return handle;
}

HDC GetWindowDC(HWND window) {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return nullptr;
  return CreateScreenAreaDC(POINT{r.left, r.top}, r);
}

HDC GetClientDC(HWND window) {
  RECT outer, client;
  if (!window || !GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return nullptr;
  // The side frame is half of what the window is wider than its client area, and the bottom frame
  // is taken to be as thick; what is left above is the caption. A window over x 100 to 500 and y
  // 50 to 350 with a 392 x 268 client gets a border of 4 and an origin of (104, 78). The max calls
  // keep odd sizes from putting the origin above or left of the window.
  const LONG border = std::max<LONG>(0, ((outer.right - outer.left) - client.right) / 2);
  const POINT origin{outer.left + border, std::max<LONG>(outer.top, outer.bottom - border - client.bottom)};
  return CreateScreenAreaDC(origin, RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
}

bool IsMemoryDC(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  return dc && !dc->onScreen;
}

INT MemoryDCCaps(HDC handle, INT index) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0;
  switch (index) {
    case BITSPIXEL: return dc->bitmap->bitsPerPixel;
    case PLANES: return 1;
    case HORZRES: return dc->bitmap->width;
    case VERTRES: return dc->bitmap->height;
    default: return 0;
  }
}

BOOL DeleteDC(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  // Frees the bitmap for DeleteBitmap or another DC; otherwise it would stay bound to a handle
  // that no longer exists. The stock and screen bitmaps are never marked as selected, so they are
  // left alone.
  if (!dc->onScreen && dc->bitmap != Stock()) dc->bitmap->selectedInto = nullptr;
  Table().dcs.erase(handle);
  return TRUE;
}

// Makes a bitmap whose pixels the caller can also reach through `bits`. That pointer leads
// straight into the bitmap's own storage and is good until DeleteBitmap. The DC serves only to
// supply a palette for DIB_PAL_COLORS and may be unknown; the last two arguments are ignored.
HBITMAP CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  Bitmap format;
  if (!ReadFormat(info, usage, dc ? dc->palette : nullptr, &format)) return nullptr;
  Bitmap* bm = AddBitmap(format.width, format.height, format.bitsPerPixel, format.bottomUp);
  if (!bm) return nullptr;
  std::memcpy(bm->masks, format.masks, sizeof bm->masks);
  bm->colors = std::move(format.colors);
  if (bits) *bits = bm->pixels.data();
  return reinterpret_cast<HBITMAP>(bm);
}

HBITMAP CreateCompatibleBitmap(HDC handle, INT width, INT height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  const Bitmap* like = dc ? dc->bitmap : nullptr;
  // Takes the form of the bitmap now selected in the DC, including its masks and colours, so that
  // later copies between the two can go row by row. Without a known DC it is 32 bits.
  Bitmap* bm = AddBitmap(width, height, like ? like->bitsPerPixel : 32, false);
  if (bm && like) {
    std::memcpy(bm->masks, like->masks, sizeof bm->masks);
    bm->colors = like->colors;
  }
  return reinterpret_cast<HBITMAP>(bm);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !object) return nullptr;
  if (Bitmap* bm = FindBitmap(object)) {
    if (dc->onScreen) return nullptr;
    // A bitmap sits in at most one DC at a time; only the stock bitmap may be shared. DeleteBitmap
    // relies on this single mark to tell whether a bitmap is in use.
    if (bm != Stock() && bm->selectedInto && bm->selectedInto != handle) return nullptr;
    Bitmap* previous = dc->bitmap;
    // The old bitmap is unmarked before the new one is marked. When the same bitmap is selected
    // again, this order leaves it marked; the other way round it would look free.
    if (previous != Stock()) previous->selectedInto = nullptr;
    if (bm != Stock()) bm->selectedInto = handle;
    dc->bitmap = bm;
    return previous;
  }
  PenInfo pen;
  BrushInfo brush;
  // The object's kind is found by asking each reader in turn, and the matching slot takes it. An
  // object that none of them knows changes nothing.
  HGDIOBJ* slot = ReadPen(object, &pen)       ? &dc->pen
                  : ReadBrush(object, &brush) ? &dc->brush
                  : IsFont(object)            ? &dc->font
                                              : nullptr;
  if (!slot) return nullptr;
  HGDIOBJ previous = *slot;
  *slot = object;
  // An empty slot stands for the default object. Its stock handle is returned instead of null, so
  // null means failure and the caller can select the result back later.
  if (!previous)
    previous = GetStockObject(slot == &dc->pen ? BLACK_PEN : slot == &dc->brush ? WHITE_BRUSH : SYSTEM_FONT);
  return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, INT type) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return nullptr;
  switch (type) {
    // The screen's bitmap isn't in the table, so its address would be no use as a handle.
    case OBJ_BITMAP: return dc->onScreen ? nullptr : dc->bitmap;
    case OBJ_PEN: return dc->pen ? dc->pen : GetStockObject(BLACK_PEN);
    case OBJ_BRUSH: return dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH);
    case OBJ_FONT: return dc->font ? dc->font : GetStockObject(SYSTEM_FONT);
    case OBJ_PAL: return dc->palette;
    default: return nullptr;
  }
}

bool IsBitmap(HGDIOBJ object) {
  std::lock_guard lock(Table().mutex);
  return FindBitmap(object) != nullptr;
}

BOOL DeleteBitmap(HGDIOBJ object) {
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = FindBitmap(object);
  // Refused while selected, because the DC would be left with a pointer to freed memory. The stock
  // bitmap is never marked and so needs its own test.
  if (!bm || bm->selectedInto || bm == Stock()) return FALSE;
  Table().bitmaps.erase(object);
  return TRUE;
}

INT GetBitmapObject(HGDIOBJ object, INT size, void* out) {
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = FindBitmap(object);
  if (!bm) return 0;
  // A null `out` asks for the size needed. Otherwise the record is written whole or, when `size`
  // is too small, not at all.
  if (!out) return sizeof(BITMAP);
  if (size < static_cast<INT>(sizeof(BITMAP))) return 0;
  BITMAP info{0, bm->width, bm->height, bm->pitch, 1, static_cast<WORD>(bm->bitsPerPixel), bm->pixels.data()};
  std::memcpy(out, &info, sizeof info);
  return sizeof(BITMAP);
}

COLORREF GetPixel(HDC handle, INT x, INT y) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return CLR_INVALID;
  const RECT limits = dc->Limits();
  const int tx = dc->X(x), ty = dc->Y(y);
  if (tx < limits.left || ty < limits.top || tx >= limits.right || ty >= limits.bottom) return CLR_INVALID;
  return dc->bitmap->Read(tx, ty);
}

COLORREF SetPixel(HDC handle, INT x, INT y, COLORREF color) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return CLR_INVALID;
  const RECT limits = dc->Limits();
  const int tx = dc->X(x), ty = dc->Y(y);
  if (tx < limits.left || ty < limits.top || tx >= limits.right || ty >= limits.bottom) return CLR_INVALID;
  dc->bitmap->Write(tx, ty, color & 0xFFFFFF);
  // Returns what the bitmap now reads as, not the colour asked for, so a caller can see what the
  // depth or colour table made of it.
  return dc->bitmap->Read(tx, ty);
}

BOOL StretchBlt(HDC dest, INT x, INT y, INT width, INT height, HDC source, INT sourceX, INT sourceY,
                INT sourceWidth, INT sourceHeight, DWORD rop) {
  if (rop != SRCCOPY || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return FALSE;
  if (int64_t{width} * height > kMaxStretchPixels) return FALSE;
  std::lock_guard lock(Table().mutex);
  DeviceContext* dst = FindDC(dest);
  DeviceContext* src = FindDC(source);
  if (!dst || !src) return FALSE;
  // The source is read within its own limits, in its bitmap's coordinates.
  const RECT from = src->Limits();
  Bitmap& bm = *src->bitmap;
  const int ox = src->X(sourceX), oy = src->Y(sourceY);
  // A copy within one bitmap must not take the row path: its rows may overlap, and memcpy doesn't
  // allow that. It goes to StretchInto, which reads the whole block before writing.
  if (width == sourceWidth && height == sourceHeight && src->bitmap != dst->bitmap && SameFormat(bm, *dst->bitmap)) {
    CopyRows(*dst, x, y, width, height, ox, oy, from, [&](int row) { return bm.Row(row); });
    return TRUE;
  }
  StretchInto(*dst, x, y, width, height, ox, oy, sourceWidth, sourceHeight, from.right, from.bottom,
              [&](int sx, int sy) -> COLORREF {
                return sx >= from.left && sy >= from.top ? bm.Read(sx, sy) : 0;
              });
  return TRUE;
}

BOOL BitBlt(HDC dest, INT x, INT y, INT width, INT height, HDC source, INT sourceX, INT sourceY, DWORD rop) {
  return StretchBlt(dest, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

BOOL SetWindowOrgEx(HDC handle, INT x, INT y, POINT* previous) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->windowOrigin;
  dc->windowOrigin = POINT{x, y};
  return TRUE;
}

BOOL GetWindowOrgEx(HDC handle, POINT* origin) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !origin) return FALSE;
  *origin = dc->windowOrigin;
  return TRUE;
}

INT GetClipBox(HDC handle, RECT* box) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || !box || !dc->hasClip) return ERROR_REGION;
  const POINT o = dc->windowOrigin;
  *box = RECT{dc->clip.left + o.x, dc->clip.top + o.y, dc->clip.right + o.x, dc->clip.bottom + o.y};
  return dc->clip.right > dc->clip.left && dc->clip.bottom > dc->clip.top ? SIMPLEREGION : NULLREGION;
}

INT IntersectClipRect(HDC handle, INT left, INT top, INT right, INT bottom) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return ERROR_REGION;
  const POINT o = dc->windowOrigin;
  const RECT wanted{left - o.x, top - o.y, right - o.x, bottom - o.y};
  if (!dc->hasClip) {
    // The whole area, in device coordinates.
    const RECT whole = dc->onScreen ? dc->area : RECT{0, 0, dc->bitmap->width, dc->bitmap->height};
    // Without a clip the DC's full extent stands in for one. It is known in bitmap coordinates, so
    // the offset comes off here and Limits adds it again: an area starting at 104 with an offset
    // of 104 is stored as 0.
    dc->clip = RECT{whole.left - dc->offset.x, whole.top - dc->offset.y, whole.right - dc->offset.x,
                    whole.bottom - dc->offset.y};
    dc->hasClip = true;
  }
  dc->clip = Intersect(dc->clip, wanted);
  return dc->clip.right > dc->clip.left && dc->clip.bottom > dc->clip.top ? SIMPLEREGION : NULLREGION;
}

INT SelectClipRgn(HDC handle, HRGN region) {
  RECT rect{};
  // Only the region's rectangle is copied, so the DC doesn't depend on the region afterwards. It
  // is taken as device coordinates, with no window origin applied, and it replaces the old clip
  // instead of cutting it. A null region removes the clip.
  if (region && !ReadRegion(region, &rect)) return ERROR_REGION;
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return ERROR_REGION;
  dc->hasClip = region != nullptr;
  if (!region) return SIMPLEREGION;
  dc->clip = rect;
  return rect.right > rect.left && rect.bottom > rect.top ? SIMPLEREGION : NULLREGION;
}

INT GetClipRgn(HDC handle, HRGN region) {
  RECT clip;
  {
    std::lock_guard lock(Table().mutex);
    DeviceContext* dc = FindDC(handle);
    if (!dc) return -1;
    if (!dc->hasClip) return 0;
    clip = dc->clip;
  }
  // Returns 1 with the clip copied into the region, 0 when the DC has none (the region is then
  // untouched), and -1 on failure. The rectangle is copied out first so that the region call runs
  // without the table's lock.
  return SetRectRgn(region, clip.left, clip.top, clip.right, clip.bottom) ? 1 : -1;
}

UINT SetDIBColorTable(HDC handle, UINT start, UINT count, const RGBQUAD* colors) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || dc->onScreen || !colors || dc->bitmap->bitsPerPixel > 8) return 0;
  std::vector<RGBQUAD>& table = dc->bitmap->colors;
  UINT done = 0;
  // Stops at the end of the table, which is never grown. With 256 entries, start 250 and count 10
  // change six entries and return 6.
  for (; done < count && start + done < table.size(); ++done) table[start + done] = colors[done];
  return done;
}

UINT GetDIBColorTable(HDC handle, UINT start, UINT count, RGBQUAD* colors) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || dc->onScreen || !colors || dc->bitmap->bitsPerPixel > 8) return 0;
  const std::vector<RGBQUAD>& table = dc->bitmap->colors;
  UINT done = 0;
  for (; done < count && start + done < table.size(); ++done) colors[done] = table[start + done];
  return done;
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || (palette && !IsPalette(palette))) return nullptr;
  HPALETTE previous = dc->palette;
  dc->palette = palette;
  return previous;
}

UINT RealizePalette(HDC handle) {
  HPALETTE palette;
  bool to_screen;
  {
    std::lock_guard lock(Table().mutex);
    DeviceContext* dc = FindDC(handle);
    if (!dc || !dc->palette) return 0;
    palette = dc->palette;
    // Only an on-screen DC at 8 bits or less passes its palette on to the system. At greater
    // depths, and for memory DCs, the call just counts entries. The decision is made under the
    // lock, and the palette calls follow after it is released.
    to_screen = dc->onScreen && dc->bitmap->bitsPerPixel <= 8;
  }
  PALETTEENTRY entries[256];
  const UINT count = GetPaletteEntries(palette, 0, 256, entries);
  if (to_screen) {
    for (UINT i = 0; i < count; ++i) SetSystemPaletteEntry(i, entries[i]);
  }
  return count;
}

INT GetDIBits(HDC handle, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = FindBitmap(bitmap);
  if (!bm || !info || usage != DIB_RGB_COLORS) return 0;
  // A bitmap selected in another DC can't be read through this one; an unselected one can be read
  // with any handle.
  if (bm->selectedInto && bm->selectedInto != handle) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // A 15-bit request is the 5:5:5 form of 16 bits.
  if (h.biBitCount == 15) h.biBitCount = 16;
  const int depth = h.biBitCount;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
  h.biCompression = BI_RGB;
  h.biWidth = bm->width;
  // The sign of biHeight on entry picks the row order, and 0 counts as bottom-up. The size itself
  // is replaced by the bitmap's own.
  const bool bottomUp = h.biHeight >= 0;
  h.biHeight = bottomUp ? bm->height : -bm->height;
  const int pitch = Pitch(bm->width, depth);
  h.biSizeImage = DWORD(int64_t(pitch) * bm->height);
  Bitmap out;
  out.bitsPerPixel = depth;
  out.masks[0] = 0x7C00;
  out.masks[1] = 0x3E0;
  out.masks[2] = 0x1F;
  if (depth == 8) {
    // Our own colour table when the bitmap has one, else the system palette.
    out.colors = bm->bitsPerPixel <= 8 ? bm->colors : ScreenColors();
    // A full table is written whatever the bitmap holds, so the caller's header needs room for 256
    // entries at 8 bits, also when it only asks for the header.
    out.colors.resize(256, RGBQUAD{0, 0, 0, 0});
    std::memcpy(info->bmiColors, out.colors.data(), 256 * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  }
  // A null `bits` is the query form: the header is filled by now, and the height tells how many
  // lines to make room for.
  if (!bits) return bm->height;
  if (start >= UINT(bm->height)) return 0;
  const UINT count = std::min<UINT>(lines, UINT(bm->height) - start);
  auto* bytes = static_cast<uint8_t*>(bits);
  for (UINT i = 0; i < count; ++i) {
    // Row i of the output is scan line start + i, counted from the bottom when bottom-up.
    const int scan = int(start + i);
    // For a height of 10, bottom-up with start 2, the first output row is y = 10 - 1 - 2 = 7.
    const int y = bottomUp ? bm->height - 1 - scan : scan;
    uint8_t* row = bytes + size_t(i) * size_t(pitch);
    for (int x = 0; x < bm->width; ++x) {
      // When both sides use indexes they are copied as they are, since the table handed out is the
      // bitmap's own. Looking them up by colour could merge entries that hold equal colours. Other
      // pairs go through a colour and the target form.
      const uint32_t v = depth == 8 && bm->bitsPerPixel <= 8 ? bm->ReadNative(x, y) : out.ToNative(bm->Read(x, y));
      switch (depth) {
        case 8: row[x] = uint8_t(v); break;
        case 16: row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8); break;
        case 24: row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16); break;
        default: row[4 * x] = uint8_t(v), row[4 * x + 1] = uint8_t(v >> 8), row[4 * x + 2] = uint8_t(v >> 16), row[4 * x + 3] = 0;
      }
    }
  }
  return INT(count);
}

HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || bitsPerPixel != 1) return nullptr;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = AddBitmap(width, height, 1, false);
  if (!bm) return nullptr;
  // Index 0 is black and 1 is white, so a set bit shows as white.
  bm->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  if (bits) {
    // Rows come padded to 16 bits; ours to 32.
    const size_t source_pitch = size_t((width + 15) / 16) * 2;
    // Only the bytes that hold pixels are copied: 10 columns use 2 bytes, which is also the
    // source's pitch, while our row is 4 bytes long. The rest of the row stays 0.
    const size_t used = size_t((width + 7) / 8);
    const auto* from = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) std::memcpy(bm->Row(y), from + size_t(y) * source_pitch, used);
  }
  return reinterpret_cast<HBITMAP>(bm);
}

INT SetDIBits(HDC handle, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = FindBitmap(bitmap);
  if (!bm || bm == Stock() || !bits || (bm->selectedInto && bm->selectedInto != handle)) return 0;
  DeviceContext* dc = FindDC(handle);
  SourceDib src;
  if (!ReadFormat(info, usage, dc ? dc->palette : nullptr, &src.format)) return 0;
  const int64_t rows = src.format.height;
  if (start >= rows) return 0;
  const int64_t count = std::min<int64_t>(lines, rows - start);
  // Only the given scan lines exist: read them as a DIB of that many rows.
  src.format.height = int(count);
  src.bits = static_cast<const uint8_t*>(bits);
  const int width = std::min(bm->width, src.format.width);
  for (int64_t i = 0; i < count; ++i) {
    // Scan line start + i, in the bitmap's top-down rows.
    const int64_t scan = start + i;
    const int64_t y = src.format.bottomUp ? rows - 1 - scan : scan;
    // Lines that fall below the bitmap are skipped but still count in the return value.
    if (y >= bm->height) continue;
    const int source_y = src.format.bottomUp ? int(count - 1 - i) : int(i);
    for (int x = 0; x < width; ++x) bm->Write(x, int(y), src.Read(x, source_y));
  }
  return INT(count);
}

INT SetDIBitsToDevice(HDC dc, INT x, INT y, DWORD width, DWORD height, INT sourceX, INT sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  // Only whole DIBs are copied (startScan 0): banded copies have no caller.
  Bitmap format;
  {
    std::lock_guard lock(Table().mutex);
    // This pass checks the header and learns the height for the return value. The DC's palette
    // doesn't matter for either; StretchDIBits reads the format again with it. The lock ends with
    // this block because StretchDIBits takes it itself.
    if (startScan != 0 || lines == 0 || !bits || !ReadFormat(info, usage, nullptr, &format)) return 0;
  }
  // Clamped before the cast, since a DWORD above the INT range would turn negative.
  INT w = static_cast<INT>(width > static_cast<DWORD>(kMaxSide) ? kMaxSide : width);
  INT h = static_cast<INT>(height > static_cast<DWORD>(kMaxSide) ? kMaxSide : height);
  if (StretchDIBits(dc, x, y, w, h, sourceX, sourceY, w, h, bits, info, usage, SRCCOPY) == 0)
    return 0;
  return static_cast<INT>(lines < static_cast<UINT>(format.height) ? lines : static_cast<UINT>(format.height));
}

INT StretchDIBits(HDC handle, INT x, INT y, INT width, INT height, INT sourceX, INT sourceY, INT sourceWidth,
                  INT sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (rop != SRCCOPY || !bits || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  if (int64_t{width} * height > kMaxStretchPixels) return 0;
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  SourceDib src;
  if (!dc || !ReadFormat(info, usage, dc->palette, &src.format)) return 0;
  src.bits = static_cast<const uint8_t*>(bits);
  // A bottom-up DIB's rows are counted from its bottom.
  const int top = src.format.bottomUp ? src.format.height - sourceY - sourceHeight : sourceY;
  if (width == sourceWidth && height == sourceHeight && SameFormat(src.format, *dc->bitmap)) {
    const RECT from{0, 0, src.format.width, src.format.height};
    CopyRows(*dc, x, y, width, height, sourceX, top, from, [&](int row) { return src.Row(row); });
    return height;
  }
  const uint8_t* pixels = dc->bitmap->pixels.data();
  const size_t sourceBytes = size_t(src.format.pitch) * size_t(src.format.height);
  // The caller's bits may be the destination's own pixels, as CreateDIBSection hands out that
  // pointer. ConvertRows writes while it still reads, so such a source goes to StretchInto, which
  // buffers it first.
  const bool overlaps = src.bits < pixels + dc->bitmap->pixels.size() && pixels < src.bits + sourceBytes;
  if (width == sourceWidth && height == sourceHeight && !overlaps) {
    ConvertRows(*dc, x, y, width, height, sourceX, top, src);
    return height;
  }
  StretchInto(*dc, x, y, width, height, sourceX, top, sourceWidth, sourceHeight, src.format.width,
              src.format.height, [&](int sx, int sy) { return src.Read(sx, sy); });
  return height;
}

SIZE DCBitmapSize(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  // The stock bitmap counts as no bitmap: a fresh memory DC gives 0 x 0, as do screen and unknown
  // DCs.
  if (!dc || dc->onScreen || dc->bitmap == Stock()) return SIZE{0, 0};
  return SIZE{dc->bitmap->width, dc->bitmap->height};
}

size_t BitmapAndDCCount() {
  std::lock_guard lock(Table().mutex);
  Stock();  // made first, so that it is there to leave out
  return Table().bitmaps.size() - 1 + Table().dcs.size();
}

}  // namespace platform
