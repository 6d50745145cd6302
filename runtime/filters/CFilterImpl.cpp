/*
 * Supplies the common half of an image filter: default answers for operations a plug-in doesn't
 * override, storage for the file's palette, and conversion of pixel lines. A derived filter fills
 * in size, depth and palette; SetReadFormat then stores the wanted depth and palette and calls
 * UpdateConversion, which prepares the lookup tables, and ConvertLine reads those tables for each
 * line. The palette_changed flag ties the steps together: it is raised when the target palette
 * differs and lowered once the tables are brought in line with it. A change of the file's own
 * palette is noticed by UpdateConversion, which compares it with a kept copy.
 */
#include "runtime/filters/CFilterImpl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/Memory.h"

// Plug-ins built elsewhere read these fields at these offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CFilterImpl, width) == 8 && offsetof(CFilterImpl, plugin_words) == 36);
static_assert(offsetof(CFilterImpl, frame_count) == 48 && offsetof(CFilterImpl, op33_word) == 60);
static_assert(offsetof(CFilterImpl, palette) == 64 && offsetof(CFilterImpl, read_depth) == 80);
static_assert(offsetof(CFilterImpl, target_palette) == 88 && offsetof(CFilterImpl, inverse_table) == 112);
// The numbers hold with 8-byte pointers: width follows the vtable pointer at 0, and the four
// pointers that start at 88 end at 120.
static_assert(sizeof(CFilterImpl) == 120);
#pragma GCC diagnostic pop

using platform::LOGPALETTE;
using platform::PALETTEENTRY;

namespace {

constexpr int32_t kMaxEntries = 256;

// Entries a palette walk may visit: never past the 256 of a block.
int32_t entry_count(const LOGPALETTE* palette) {
  return palette ? std::min<int32_t>(palette->palNumEntries, kMaxEntries) : 0;
}

const PALETTEENTRY& entry(const LOGPALETTE* palette, int32_t i) { return palette->palPalEntry[i]; }

template <typename T>
T* alloc_zeroed(uint32_t bytes) {
  // Starting from null lets the callers take a request that stored no block as a failure.
  void* block = nullptr;
  korvex::MemAllocZeroed(bytes, &block);
  return static_cast<T*>(block);
}

template <typename T>
void release(T*& block) {
  // The free call takes the address of a void pointer, so it works on a local copy and the
  // caller's typed pointer is cleared separately.
  void* p = block;
  korvex::FreeAndNull(&p);
  block = nullptr;
}

// Same count and the same red, green and blue in every entry.
bool same_colours(const LOGPALETTE* a, const LOGPALETTE* b) {
  // Equal counts come first, since the loop below bounds both palettes by the count of `a`.
  if (a->palNumEntries != b->palNumEntries) return false;
  for (int32_t i = 0; i < entry_count(a); ++i) {
    const PALETTEENTRY& x = entry(a, i);
    const PALETTEENTRY& y = entry(b, i);
    if (x.peRed != y.peRed || x.peGreen != y.peGreen || x.peBlue != y.peBlue) return false;
  }
  return true;
}

// Packs a colour into 5, 6 and 5 bits with red on top, so components up to 255 give a key inside
// the 65536-entry inverse table. Red 255, green 128, blue 8 gives 0xF800 | 0x0400 | 0x0001 =
// 0xFC01.
uint32_t key565(uint32_t r, uint32_t g, uint32_t b) { return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); }

// Read byte by byte, low byte first, so the pixel may lie at an odd address and the host's byte
// order doesn't matter.
uint16_t load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Stands in for a filter while the base part is built through the exports.
class FilterShell final : public CFilterImpl {
 public:
  FilterShell() = default;
  explicit FilterShell(const CFilterImpl& other) : CFilterImpl(other) {}
  // Empty because the shell is built in storage the caller supplied and has no block of its own to
  // give back.
  void Release() override {}
  uint32_t GetFilterID() override { return 0; }
  int32_t FilterOp4() override { return 0; }
  int32_t CanReadFile(CInputFile*) override { return 0; }
  int32_t BeginRead(CInputFile*) override { return kFilterNotSupported; }
  int32_t ReadFrame(CInputFile*, uint8_t*, int32_t, uint8_t*, int32_t) override { return kFilterNotSupported; }
};

}  // namespace

CFilterImpl::CFilterImpl() {}

// Frees every buffer the fields point to. A copied filter holds the same pointers, so a buffer
// must be left to just one of the two objects.
CFilterImpl::~CFilterImpl() {
  release(palette);
  free_read_tables();
  release(target_palette);
}

// Builds in place and allocates nothing: `where` must be suitably aligned and have room for the
// whole object, which is no larger than the base because the shell adds no fields.
CFilterImpl* CFilterImpl::ConstructAt(void* where) { return new (where) FilterShell(); }
CFilterImpl* CFilterImpl::CopyConstructAt(void* where, const CFilterImpl& other) {
  return new (where) FilterShell(other);
}

void CFilterImpl::FilterOp2(uintptr_t, uintptr_t) {}
// 0x7C is 4 + 8 + 0x10 + 0x20 + 0x40, the five kDepthFlag bits together.
uint32_t CFilterImpl::GetSupportedDepths() { return 0x7C; }
int32_t CFilterImpl::FilterOp6() { return 1; }
void CFilterImpl::FilterOp7(uintptr_t) {}
int32_t CFilterImpl::IsImageFormat() { return 0; }
int32_t CFilterImpl::IsAnimationFormat() { return 0; }
// The two save answers agree with the defaults below that return kFilterNotSupported; a plug-in
// that can save overrides the answer along with the operation.
int32_t CFilterImpl::CanSaveImage() { return 0; }
int32_t CFilterImpl::CanSaveAnimation() { return 0; }
int32_t CFilterImpl::SaveImage(COutputFile*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, const LOGPALETTE*,
                               const void*, int32_t) {
  return kFilterNotSupported;
}
void CFilterImpl::EndRead(CInputFile*) {}
void CFilterImpl::EndSave(COutputFile*) {}
int32_t CFilterImpl::GetWidth() { return width; }
int32_t CFilterImpl::GetHeight() { return height; }
int32_t CFilterImpl::GetPitch() { return pitch; }
int32_t CFilterImpl::GetDepth() { return depth; }
// Multiplied as unsigned, because a product too large for a signed 32-bit value would be undefined
// behaviour there.
int32_t CFilterImpl::GetImageSize() { return int32_t(uint32_t(pitch) * uint32_t(height)); }
// Hands out the filter's own block, not a copy. SetReadFormat recognises this very pointer as a
// request for the file's own indices.
LOGPALETTE* CFilterImpl::GetPalette() { return palette; }
int32_t CFilterImpl::GetTransparentColor(uint32_t*) { return 0; }
int32_t CFilterImpl::HasAlpha() { return alpha; }
int32_t CFilterImpl::IsAnimated() { return 0; }
int32_t CFilterImpl::GetFrameCount() { return frame_count; }
int32_t CFilterImpl::GetCurrentFrame() { return current_frame; }
void CFilterImpl::GetRect(platform::RECT* rect) {
  if (rect) *rect = {0, 0, width, height};
}
int32_t CFilterImpl::FilterOp31() { return 0; }
int32_t CFilterImpl::FilterOp32() { return 0; }
int32_t CFilterImpl::FilterOp33() { return int32_t(op33_word); }
int32_t CFilterImpl::FilterOp34(uintptr_t) { return int32_t(op34_word); }
int32_t CFilterImpl::FilterOp35() { return 1; }
int32_t CFilterImpl::FilterOp36() { return 0; }
void CFilterImpl::RewindRead() {}
int32_t CFilterImpl::BeginSave(COutputFile*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                               uintptr_t, uintptr_t, uintptr_t) {
  return kFilterNotSupported;
}
int32_t CFilterImpl::SaveFrame(COutputFile*, const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                               const LOGPALETTE*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return kFilterNotSupported;
}
void CFilterImpl::FilterOp40(COutputFile*, uintptr_t) {}

int32_t CFilterImpl::SetPaletteSize(int32_t count) {
  // A refused count leaves an existing palette as it was.
  if (count < 0 || count > kMaxEntries) return 0;
  if (!palette) {
    palette = alloc_zeroed<LOGPALETTE>(kFilterPaletteBytes);
    if (!palette) return 0;
    palette->palVersion = 0x300;
  } else {
    // The existing block is reused, so pointers from GetPalette stay valid; all 256 entries are
    // cleared so that a smaller count leaves no old colours behind.
    memset(palette->palPalEntry, 0, kMaxEntries * sizeof(PALETTEENTRY));
  }
  palette->palNumEntries = uint16_t(count);
  return 1;
}

void CFilterImpl::ComputeLineSize() {
  // Gives 1, 2, 2, 3 and 4 for depths 8, 15, 16, 24 and 32, and 0 for the packed depths 1 and 4.
  bytes_per_pixel = (depth + 1) / 8;
  // The sizes are worked out in 64 bits because 4 * width can exceed 32 bits.
  const int64_t w = width;
  int64_t bytes;
  switch (depth) {
    // One-bit lines are padded to whole 16-bit units: width 17 rounds up to 32 pixels, or 4 bytes.
    // Four-bit lines are padded only to a whole byte, so width 5 takes 3 bytes.
    case 1: bytes = ((w + 15) & ~int64_t(15)) / 8; break;
    case 4: bytes = ((w + 1) & ~int64_t(1)) / 2; break;
    case 15:
    case 16: bytes = 2 * w; break;
    case 24: bytes = 3 * w; break;
    case 32: bytes = 4 * w; break;
    default: bytes = w; break;
  }
  line_bytes = int32_t(bytes);
}

// Linear search by the sum of the three channel differences. For grey 200 in a palette of black
// and white the distances are 600 and 165, so the result is 1. Among equal distances the lowest
// index wins, and a null or empty palette gives 0.
int32_t CFilterImpl::FindNearestIndex(const LOGPALETTE* palette, int32_t red, int32_t green, int32_t blue) {
  const int32_t count = entry_count(palette);
  if (count == 0) return 0;
  int32_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const PALETTEENTRY& e = entry(palette, i);
    const int32_t distance = abs(e.peRed - red) + abs(e.peGreen - green) + abs(e.peBlue - blue);
    if (distance == 0) return i;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// Leaves target_palette to the caller. With source_palette gone, the next UpdateConversion can't
// reuse an old index map.
void CFilterImpl::free_read_tables() {
  release(source_palette);
  release(index_map);
  release(inverse_table);
}

int32_t CFilterImpl::SetReadFormat(int32_t asked, const LOGPALETTE* given) {
  if (asked == 8) {
    read_depth = 8;
    read_bytes_per_pixel = 1;
    if (!given || given->palNumEntries > kMaxEntries) return kFilterBadArguments;
    // The caller handed back the filter's own palette, so indices pass through unchanged and
    // neither a target palette nor tables are needed.
    if (depth == 8 && given == palette) {
      release(target_palette);
      free_read_tables();
      converting = 0;
      return kFilterOk;
    }
    if (!target_palette) {
      target_palette = alloc_zeroed<LOGPALETTE>(kFilterPaletteBytes);
      if (!target_palette) return kFilterNoMemory;
      palette_changed = 1;
    }
    // Four header bytes plus four per entry, so 16 entries make 68 bytes. The header includes the
    // count, so palettes of different length compare as different.
    const size_t bytes = 4 + 4 * size_t(given->palNumEntries);
    if (palette_changed || memcmp(given, target_palette, bytes) != 0) {
      memcpy(target_palette, given, bytes);
      palette_changed = 1;
    }
  } else if (asked == 15 || asked == 16 || asked == 24 || asked == 32) {
    read_depth = asked;
    read_bytes_per_pixel = (asked + 1) / 8;
    // The tables may stay: a later request for 8 bits allocates a new target palette, which raises
    // palette_changed and has them rebuilt.
    release(target_palette);
  } else {
    return kFilterBadArguments;
  }
  return UpdateConversion() ? kFilterOk : kFilterNoMemory;
}

int32_t CFilterImpl::UpdateConversion() {
  // A first answer from the depths alone; from 8 to 8 bits it becomes 1 later if the palettes call
  // for an index map.
  converting = read_depth != depth;
  if (read_depth != 8) return 1;
  if (!target_palette) return 1;
  if (depth != 8) {
    if (!inverse_table) {
      inverse_table = alloc_zeroed<uint8_t>(65536);
      if (!inverse_table) return 0;
      // A new table holds only zeros, which would read as index 0 for every colour, so the fill
      // below is forced.
      palette_changed = 1;
    }
    if (palette_changed) {
      palette_changed = 0;
      memset(inverse_table, kInverseUnknown, 65536);
      // Seeds the exact palette colours; the other keys are filled in by inverse_lookup when a
      // pixel needs them. If two entries share a key, the later one stays.
      for (int32_t i = 0; i < entry_count(target_palette); ++i) {
        const PALETTEENTRY& e = entry(target_palette, i);
        inverse_table[key565(e.peRed, e.peGreen, e.peBlue)] = uint8_t(i);
      }
    }
    return 1;
  }
  if (!palette) return 1;
  // The target is unchanged, so the map remains valid as long as the file's palette still matches
  // the copy it was built from, which can fail when a frame brings new colours.
  if (source_palette && !palette_changed) {
    if (same_colours(palette, source_palette)) {
      converting = 1;
      return 1;
    }
    return BuildPaletteMap();
  }
  palette_changed = 0;
  if (same_colours(target_palette, palette)) {
    // Equal palettes need no mapping; without index_map, ConvertLine copies the indices as they
    // are.
    release(source_palette);
    release(index_map);
    return 1;
  }
  return BuildPaletteMap();
}

int32_t CFilterImpl::BuildPaletteMap() {
  converting = 1;
  if (!palette || !target_palette) return 1;
  if (!source_palette) {
    source_palette = alloc_zeroed<LOGPALETTE>(kFilterPaletteBytes);
    if (!source_palette) return 0;
  }
  // Keeps the colours the map is built from, for the comparison in UpdateConversion.
  memcpy(source_palette, palette, 4 + 4 * size_t(entry_count(palette)));
  if (!index_map) {
    index_map = alloc_zeroed<uint8_t>(256);
    if (!index_map) return 0;
  }
  for (int32_t i = 0; i < entry_count(palette); ++i) {
    const PALETTEENTRY& e = entry(palette, i);
    index_map[i] = uint8_t(FindNearestIndex(target_palette, e.peRed, e.peGreen, e.peBlue));
  }
  return 1;
}

// Searches the palette once per key and remembers the result. Colours that differ only in the
// dropped low bits share a key, so the first one met decides for all of them. Index 253 equals the
// marker, so a key with that result is searched again at each use.
uint8_t CFilterImpl::inverse_lookup(uint32_t key, int32_t red, int32_t green, int32_t blue) {
  uint8_t index = inverse_table[key];
  if (index == kInverseUnknown) {
    index = uint8_t(FindNearestIndex(target_palette, red, green, blue));
    inverse_table[key] = index;
  }
  return index;
}

// Picks the route by the file depth and read_depth: through a table for 8-bit output, a plain copy
// for equal depths, otherwise through separate red, green and blue. Missing tables or an unhandled
// depth leave the output untouched.
void CFilterImpl::ConvertLine(uint8_t* out, const uint8_t* in, int32_t count) {
  if (count < 1 || !out || !in) return;
  const int32_t from = depth;
  const int32_t to = read_depth;
  if (to != 8 && to != 15 && to != 16 && to != 24 && to != 32) return;  // no read format yet
  if (to == 8) {
    if (from == 8) {
      if (index_map) {
        for (int32_t i = 0; i < count; ++i) out[i] = index_map[in[i]];
      } else {
        memcpy(out, in, size_t(count));
      }
      return;
    }
    if (!inverse_table || !target_palette) return;
    for (int32_t i = 0; i < count; ++i) {
      if (from == 15) {
        const uint32_t p = load16(in + 2 * i) & 0x7FFF;
        // Moves red and green up one bit to form a 5-6-5 key with green's low bit 0. White 0x7FFF
        // becomes 0xFFDF, not the 0xFFFF of a seeded white entry, so its first use goes through
        // the nearest search with 248 in each channel.
        out[i] = inverse_lookup(((p >> 5) << 6) | (p & 0x1F), (p >> 7) & 0xF8, ((p >> 5) & 0x1F) << 3,
                                (p & 0x1F) << 3);
      } else if (from == 16) {
        const uint32_t p = load16(in + 2 * i);
        out[i] = inverse_lookup(p, (p >> 8) & 0xF8, (p >> 3) & 0xFC, (p & 0x1F) << 3);
      } else if (from == 24 || from == 32) {
        // Bytes lie in the order blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        const uint8_t* px = in + i * (from / 8);
        out[i] = inverse_lookup(key565(px[2], px[1], px[0]), px[2], px[1], px[0]);
      } else {
        return;
      }
    }
    return;
  }
  const int32_t out_bytes = (to + 1) / 8;
  if (from == to) {
    memcpy(out, in, size_t(count) * size_t(out_bytes));
    return;
  }
  if (from == 8 && !palette) return;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t r, g, b;
    uint32_t p = 0;
    switch (from) {
      case 8: {
        const PALETTEENTRY& e = entry(palette, in[i]);
        r = e.peRed, g = e.peGreen, b = e.peBlue;
        break;
      }
      case 15:
        p = load16(in + 2 * i);
        // Five-bit channels move to the top of a byte with the low bits left 0, so a full 31
        // becomes 248, not 255.
        r = (p >> 7) & 0xF8, g = (p >> 2) & 0xF8, b = (p << 3) & 0xF8;
        break;
      case 16:
        p = load16(in + 2 * i);
        r = (p >> 8) & 0xF8, g = (p >> 3) & 0xFC, b = (p << 3) & 0xF8;
        break;
      case 24:
      case 32: {
        const uint8_t* px = in + i * (from / 8);
        b = px[0], g = px[1], r = px[2];
        break;
      }
      default:
        // Depths such as 1 and 4 have no conversion here.
        return;
    }
    uint8_t* dst = out + i * out_bytes;
    if (to == 15) {
      // 16 → 15 and 8/24/32 → 15 share the component form: the 16-bit
      // green's low bit falls away either way.
      store16(dst, from == 16 ? ((p >> 6) << 5) | (p & 0x1F) : ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
    } else if (to == 16) {
      // From 15 bits the pixel is regrouped directly, and green's new low bit is 0: 0x7FFF becomes
      // 0xFFDF.
      store16(dst, from == 15 ? ((p >> 5) << 6) | (p & 0x1F) : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    } else {
      dst[0] = uint8_t(b), dst[1] = uint8_t(g), dst[2] = uint8_t(r);
      // Converted pixels get a zero fourth byte, whereas a 32-to-32 copy keeps the file's.
      if (to == 32) dst[3] = 0;
    }
  }
}
