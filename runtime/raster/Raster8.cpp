// Class 0 (8 bits: palette indexes): pixels, fills, keyed and alpha blits,
// callbacks and replacement on index bytes, and the converters from 4-bit
// image data. A surface without a palette reads through the grey palette.
#include <cstring>

#include "runtime/core/NearestColor.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/InkEffects.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/PixelLoops.h"
#include "runtime/raster/Raster8.h"

namespace {

// Without a palette an index stands for a grey, so 5 gives 0x050505; index must then be at most
// 255 to stay within its byte. With a palette the entry's flags fill the top byte, which the grey
// form leaves 0.
uint32_t WholeEntry(const korvex::SharedPalette* palette, uint32_t index) {
  if (!palette) return index * 0x010101;
  const platform::PALETTEENTRY& e = palette->palette.palPalEntry[index & 0xFF];
  return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16 | uint32_t(e.peFlags) << 24;
}

// The source's own palette is not consulted, so a source index means whatever colour the
// destination has at that place.
void BlitCallbackLoop8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                       int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value, bool skip_key) {
  // Both entries from the destination's palette; the result's nearest index in it.
  korvex::SharedPalette* palette = dst->palette ? dst->palette : palette_access::Grey();
  const uint32_t key = src->transparentNative & 0xFF;
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  while (h--) {
    for (int32_t i = 0; i < w; ++i) {
      // The key is an index, compared before any palette lookup. Another index with the same
      // colour is not transparent.
      if (skip_key && src_line[i] == key) continue;
      const uint32_t colour = callback(WholeEntry(palette, dst_line[i]), WholeEntry(palette, src_line[i]), user_value);
      // The callback may return entry flags in the top byte; they are masked off so that only the
      // colour takes part in the search.
      dst_line[i] = uint8_t(palette_access::NearestIndex(palette, colour & 0xFFFFFF, 0));
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

// 0-7 stay, 8-15 go to the top entries 248-255.
constexpr uint8_t IndexOf4(uint32_t v) { return uint8_t(v < 8 ? v : 240 + v); }

// A mask bit set makes the index 0 (transparent); clear, an index 0 becomes the substitute.
inline uint8_t Masked(uint8_t index, bool transparent, uint8_t substitute) {
  // The mask wins over the substitute, so index 0 in the output means a masked pixel unless the
  // substitute is itself 0.
  if (transparent) return 0;
  return index == 0 ? substitute : index;
}

}  // namespace

void StorePixel8(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour) {
  // With kIndexFlag set the low byte is already the index and is stored as it is; otherwise the
  // low 24 bits are a colour to be matched against the palette.
  const uint32_t index =
      colour & kIndexFlag ? colour & 0xFF : uint32_t(palette_access::NearestIndex(dst->palette, colour & 0xFFFFFF, 0));
  *dst->PixelAt(x, y) = uint8_t(index);
}

// Returns the raw index, not a colour, unlike the loaders of the deeper classes.
uint32_t LoadPixel8(const SurfaceState* src, int32_t x, int32_t y) { return *src->PixelAt(x, y); }

// Takes an index that the caller has already chosen, so there is no colour matching. The width
// must not be negative, as it becomes an unsigned byte count.
void FillBlock8(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t index) {
  uint8_t* line = dst->PixelAt(x, y);
  while (h--) {
    std::memset(line, int(index & 0xFF), size_t(w));
    line += line_step;
  }
}

// Copies indexes as numbers without translating them between palettes; only partly covered pixels
// go through a mix.
void BlitTransparent8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                      int32_t w, int32_t h) {
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  if (src->alphaRow0) {
    const uint8_t* alpha_line = src->AlphaAt(sx, sy);
    while (h--) {
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t a = alpha_line[i];
        if (a == 0) continue;
        // Indexes cannot be averaged like channels, since the number halfway between two indexes
        // may be any colour. Both surfaces are therefore handed to the mix along with the two
        // indexes.
        dst_line[i] = a == 255 ? src_line[i] : uint8_t(AlphaMixIndexes(src, dst, src_line[i], dst_line[i], a));
      }
      src_line += src->rowStep;
      dst_line += dst->rowStep;
      alpha_line += src->alphaRowStep;
    }
    return;
  }
  // Only the low byte of the key counts, as pixels are single bytes.
  const uint8_t key = uint8_t(src->transparentNative);
  while (h--) {
    for (int32_t i = 0; i < w; ++i)
      if (src_line[i] != key) dst_line[i] = src_line[i];
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

void BlitCallbackTransparent8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                              int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop8(dst, dx, dy, src, sx, sy, w, h, callback, user_value, true);
}

void BlitCallbackOpaque8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop8(dst, dx, dy, src, sx, sy, w, h, callback, user_value, false);
}

void MirrorLines8(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  MirrorLinesLoop<1>(dst, x, y, line_step, w, h);
}

// The line_bytes parameter is left unnamed because each line is reached from the start of the
// previous one by rowStep. It stays in the signature to match the other depths.
void ReplaceColor8(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t, uint32_t new_index,
                   uint32_t old_index) {
  uint8_t* line = dst->PixelAt(x, y);
  while (h--) {
    // Both indexes are cut to their low byte, so higher bits in the arguments have no effect.
    for (int32_t i = 0; i < w; ++i)
      if (line[i] == uint8_t(old_index)) line[i] = uint8_t(new_index);
    line += dst->rowStep;
  }
}

// Any byte value can occur as a pixel, so the table needs 256 entries. Each pixel is looked up
// once and rewritten in place, so a table that exchanges 1 and 2 works without a second buffer.
void RemapIndices(SurfaceState* surface, int32_t line_step, int32_t width, int32_t height, const uint8_t* table) {
  uint8_t* line = surface->row0;
  for (int32_t y = 0; y < height; ++y, line += line_step)
    for (int32_t x = 0; x < width; ++x) line[x] = table[line[x]];
}

void ConvertPacked4To8(uint8_t* out, const uint8_t* in, int32_t width, int32_t height, int32_t second_plane,
                       uint8_t substitute) {
  // For a width of 5 an input row takes 4 bytes and an output row 6. The padding byte at the end
  // of an odd output row is not written.
  const int64_t in_row = Packed4RowBytes(width), out_row = Indexed8RowBytes(width);
  const uint8_t* plane2 = in + in_row * height;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = in + y * in_row;
    uint8_t* o = out + y * out_row;
    for (int64_t x = 0; x < width; ++x) {
      // Even pixels sit in the high nibble: pixel 0 uses shift 4, pixel 1 shift 0, both from byte
      // 0.
      const uint32_t shift = x % 2 ? 0 : 4;
      // A nibble of 9 comes out as index 249.
      const uint8_t index = IndexOf4(uint32_t(row[x / 2] >> shift & 0xF));
      if (!second_plane) {
        o[x] = index;
        continue;
      }
      // The second plane is read at the same nibble position, and its lower three bits are
      // ignored.
      const bool transparent = (plane2[y * in_row + x / 2] >> shift & 0x8) != 0;
      o[x] = Masked(index, transparent, substitute);
    }
  }
}

void ConvertPlanar4To8(uint8_t* out, const uint8_t* in, int32_t width, int32_t height, int32_t with_mask,
                       uint8_t substitute) {
  // For a width of 20 a plane takes 35 / 16 * 2 = 4 bytes, so an image row with its four planes
  // takes 16, and a mask row 4.
  const int64_t plane = Planar4PlaneBytes(width), out_row = Indexed8RowBytes(width);
  const uint8_t* mask = in + plane * 4 * height;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = in + y * plane * 4;
    uint8_t* o = out + y * out_row;
    for (int64_t x = 0; x < width; ++x) {
      // Pixel 0 is bit 7 of its byte; pixel 10 is bit 5 of byte 1.
      const int bit = 7 - int(x % 8);
      uint32_t v = 0;
      // One bit is gathered from each plane. Set bits in planes 0 and 3 alone give 1 + 8 = 9,
      // which becomes index 249.
      for (int p = 0; p < 4; ++p) v |= uint32_t(row[p * plane + x / 8] >> bit & 1) << p;
      const uint8_t index = IndexOf4(v);
      if (!with_mask) {
        o[x] = index;
        continue;
      }
      // The mask has a single plane per row, so its rows lie plane bytes apart, not four times
      // that.
      o[x] = Masked(index, (mask[y * plane + x / 8] >> bit & 1) != 0, substitute);
    }
  }
}
