/*
 * Keeps process-wide tables of 2, 16 and 256 colours and answers requests for palettes, colour
 * indices and DIB headers by mode number. Lookups go through GetModePalettePtr, where mode 3
 * prefers the context's own palette to the shared table. RegisterPaletteThread refreshes the
 * static colours from a palette display, and SetUserPalette replaces entries 10-245. Both write
 * under g_mutex, which the reading functions hold while they use the pointer. BuildIdentityPalette
 * works on a snapshot of the 256-colour table and fits a caller's colours around its static
 * entries.
 */
#include "ModePalettes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/display/Display.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/DisplayMode.h"
#include "runtime/core/NearestColor.h"

namespace korvex {
namespace {
using platform::PALETTEENTRY;

constexpr PALETTEENTRY kStandard16[16] = {
    {0, 0, 0, 0},       {0x80, 0, 0, 0},    {0, 0x80, 0, 0},       {0x80, 0x80, 0, 0},
    {0, 0, 0x80, 0},    {0x80, 0, 0x80, 0}, {0, 0x80, 0x80, 0},    {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0, 0, 0}, {0, 0xFF, 0, 0},       {0xFF, 0xFF, 0, 0},
    {0, 0, 0xFF, 0},    {0xFF, 0, 0xFF, 0}, {0, 0xFF, 0xFF, 0},    {0xFF, 0xFF, 0xFF, 0},
};

// Entries 0-9 of the 256-colour table; kHighStatic fills 246-255.
constexpr PALETTEENTRY kLowStatic[10] = {
    {0, 0, 0, 0},    {0x80, 0, 0, 0},    {0, 0x80, 0, 0},    {0x80, 0x80, 0, 0},    {0, 0, 0x80, 0},
    {0x80, 0, 0x80, 0}, {0, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0}, {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0},
};
constexpr PALETTEENTRY kHighStatic[10] = {
    {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0, 0, 0},    {0, 0xFF, 0, 0},
    {0xFF, 0xFF, 0, 0},    {0, 0, 0xFF, 0},       {0xFF, 0, 0xFF, 0},    {0, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// The user area, entries 10-239: 23 ramps of 10 steps from a bright base
// colour down towards black; the first ramp opens with the four fixed
// entries 10-13. Entries 240-245 are (8, 0, 0).
constexpr uint8_t kRampBases[23][3] = {
    {0xFF, 0xA7, 0x00}, {0xFF, 0x00, 0x00}, {0xFF, 0x50, 0x50}, {0xFF, 0x8C, 0xC8}, {0xFF, 0x00, 0xFF},
    {0xB4, 0x50, 0xFF}, {0x78, 0x00, 0xFF}, {0x50, 0x50, 0xFF}, {0x00, 0x00, 0xFF}, {0x00, 0x8C, 0xFF},
    {0x78, 0xC8, 0xFF}, {0x00, 0xFF, 0xFF}, {0x00, 0xC8, 0xA0}, {0x00, 0xFF, 0x8C}, {0x00, 0xFF, 0x00},
    {0x8C, 0xFF, 0x50}, {0xC8, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}, {0xFF, 0xD7, 0x64}, {0xC8, 0x96, 0x64},
    {0xFF, 0xC8, 0xA0}, {0xE0, 0xE0, 0xE0}, {0xA0, 0xB0, 0xD0},
};
constexpr int kRampSteps = 10;
constexpr int kRampScale[kRampSteps] = {94, 80, 67, 54, 42, 32, 23, 16, 10, 6};  // percent
constexpr PALETTEENTRY kFirstRampOpening[4] = {
    {0xFF, 0xA7, 0x00, 0}, {0xD7, 0x87, 0x00, 0}, {0xB3, 0x6B, 0x07, 0}, {0x8B, 0x4F, 0x07, 0}};

LogPalette256 make_default_256() {
  LogPalette256 p{};
  p.palVersion = platform::kPaletteVersion;
  p.palNumEntries = 256;
  for (int i = 0; i < 10; ++i) {
    p.palPalEntry[i] = kLowStatic[i];
    p.palPalEntry[246 + i] = kHighStatic[i];
  }
  for (int r = 0; r < 23; ++r)
    for (int s = 0; s < kRampSteps; ++s) {
      PALETTEENTRY& e = p.palPalEntry[10 + r * kRampSteps + s];
      // Adding 50 before the division rounds to the nearest value: base 0xFF at 94 percent gives
      // (23970 + 50) / 100 = 240, and at 6 percent 15.
      e.peRed = uint8_t((kRampBases[r][0] * kRampScale[s] + 50) / 100);
      e.peGreen = uint8_t((kRampBases[r][1] * kRampScale[s] + 50) / 100);
      e.peBlue = uint8_t((kRampBases[r][2] * kRampScale[s] + 50) / 100);
    }
  // Must follow the ramp loop, whose first four results it replaces.
  for (int i = 0; i < 4; ++i) p.palPalEntry[10 + i] = kFirstRampOpening[i];
  for (int i = 240; i < 246; ++i) p.palPalEntry[i] = {8, 0, 0, 0};
  // Runs last because the assignments above leave peFlags at 0; the static entries on both sides
  // keep 0.
  for (int i = 10; i < 246; ++i) p.palPalEntry[i].peFlags = platform::PC_NOCOLLAPSE;
  return p;
}

LogPalette256 make_palette(const PALETTEENTRY* entries, int count) {
  LogPalette256 p{};
  p.palVersion = platform::kPaletteVersion;
  p.palNumEntries = uint16_t(count);
  for (int i = 0; i < count; ++i) p.palPalEntry[i] = entries[i];
  return p;
}

constexpr PALETTEENTRY kTwoColours[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};

// Process-wide; written by the capture and SetUserPalette under the lock.
std::mutex g_mutex;
LogPalette256 g_palette_2 = make_palette(kTwoColours, 2);
LogPalette256 g_palette_16 = make_palette(kStandard16, 16);
LogPalette256 g_palette_256 = make_default_256();

// The cast relies on LogPalette256 having the version, count and entries laid out as in
// LOGPALETTE.
const platform::LOGPALETTE* as_log(const LogPalette256& p) {
  return reinterpret_cast<const platform::LOGPALETTE*>(&p);
}

// Leaves peFlags out, so entries that differ in their flags alone compare as the same colour.
uint32_t colour_of(const PALETTEENTRY& e) { return platform::RGB(e.peRed, e.peGreen, e.peBlue); }

int distance1(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return abs(a.peRed - b.peRed) + abs(a.peGreen - b.peGreen) + abs(a.peBlue - b.peBlue);
}

// First entry of smallest L1 distance over [from, to); -1 when the range is empty.
int closest_in(const PALETTEENTRY* out, int from, int to, const PALETTEENTRY& target, int& best_distance) {
  // best_distance is both limit and result. A caller can carry it from one range into the next,
  // and -1 then also means that nothing in the second range was strictly nearer. Ties keep the
  // lowest index.
  int best = -1;
  for (int j = from; j < to; ++j) {
    const int d = distance1(out[j], target);
    if (d < best_distance) {
      best_distance = d;
      best = j;
      if (d == 0) break;
    }
  }
  return best;
}

constexpr DisplayModeRecord kModeList[5] = {
    {8, 8, 3, {}}, {16, 15, 6, {}}, {24, 24, 4, {}}, {8, 8, 3, {}}, {0, 0, 0, {}}};
}  // namespace

void RegisterPaletteThread() {
  platform::HDC dc = platform::GetDC(nullptr);
  if (dc) {
    if (platform::GetDeviceCaps(dc, platform::RASTERCAPS) & platform::RC_PALETTE) {
      const int bits = platform::GetDeviceCaps(dc, platform::BITSPIXEL) * platform::GetDeviceCaps(dc, platform::PLANES);
      // 4 bits give 16 colours and 8 bits give 256. Depths of 16 and more give 0, as their count
      // does not fit 16 bits, and leave the tables alone.
      const uint16_t colours = bits >= 0 && bits < 16 ? uint16_t(1u << bits) : 0;
      std::lock_guard<std::mutex> lock(g_mutex);
      if (colours == 16) {
        platform::GetSystemPaletteEntries(dc, 0, 16, g_palette_16.palPalEntry);
        for (int i = 0; i < 16; ++i) g_palette_16.palPalEntry[i].peFlags = 0;
      } else if (colours == 256) {
        platform::GetSystemPaletteEntries(dc, 0, 10, g_palette_256.palPalEntry);
        platform::GetSystemPaletteEntries(dc, 246, 10, g_palette_256.palPalEntry + 246);
        for (int i = 0; i < 10; ++i) g_palette_256.palPalEntry[i].peFlags = g_palette_256.palPalEntry[246 + i].peFlags = 0;
      }
    }
    platform::ReleaseDC(nullptr, dc);
  }
  // Copied under the lock so that the registration below gets a consistent table and runs with
  // g_mutex released.
  LogPalette256 first;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    first = g_palette_256;
  }
  RegisterPaletteThreadRecord(as_log(first));
}

// Takes no lock itself: its callers here already hold g_mutex, which is not recursive. The result
// points at the live table, not at a copy.
const platform::LOGPALETTE* GetModePalettePtr(const AppContext* context, int32_t mode) {
  switch (mode) {
    case 1: return as_log(g_palette_2);
    case 2:
    case 5: return as_log(g_palette_16);
    case 3:
      if (context && context->palette) return as_log(context->palette->palette);
      return as_log(g_palette_256);
    default: return nullptr;
  }
}

int32_t GetDefaultPalette(platform::LOGPALETTE* out, int32_t mode, const AppContext* context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const platform::LOGPALETTE* p = GetModePalettePtr(context, mode);
  if (!p) return 0;
  const int32_t count = p->palNumEntries;
  // A null `out` just asks for the count. Otherwise `out` needs room for that many entries, up to
  // 256 from the shared tables.
  if (out) {
    out->palVersion = p->palVersion;
    out->palNumEntries = p->palNumEntries;
    for (int32_t i = 0; i < count; ++i) {
      out->palPalEntry[i] = p->palPalEntry[i];
      out->palPalEntry[i].peFlags = 0;
    }
  }
  return count;
}

uint32_t GetModePaletteEntry(const AppContext* context, int32_t mode, int32_t index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const platform::LOGPALETTE* p = GetModePalettePtr(context, mode);
  // The 0 returned for a bad mode or index is also the value of black, so the result alone does
  // not tell them apart.
  if (!p || index < 0 || index >= p->palNumEntries) return 0;
  return colour_of(p->palPalEntry[index]);
}

int32_t ColorToModeIndex(const AppContext* context, int32_t mode, uint32_t colour) {
  if (mode == 4 || mode == 6 || mode == 7 || mode == 8) return -1;
  // A colour with high byte 1 is already a palette index, so its low 16 bits are returned before
  // any palette is consulted: 0x01000005 gives 5.
  if ((colour & 0xFF000000u) == 0x01000000u) return int32_t(colour & 0xFFFF);
  std::lock_guard<std::mutex> lock(g_mutex);
  const platform::LOGPALETTE* p = GetModePalettePtr(context, mode);
  if (!p) return -1;
  const PALETTEENTRY* e = p->palPalEntry;
  if (mode == 3 && p->palNumEntries == 256) {
    // Exact matches among the static entries come first, so a user entry of the same colour does
    // not win over them. With the default table, pure red (0x0000FF) is entry 246 + 3 = 249.
    // Without an exact match the whole palette is searched.
    const int32_t low = NearestColorIndex(e, 10, colour);
    if (colour_of(e[low]) == (colour & 0xFFFFFF)) return low;
    const int32_t high = 246 + NearestColorIndex(e + 246, 10, colour);
    if (colour_of(e[high]) == (colour & 0xFFFFFF)) return high;
  }
  return NearestColorIndex(e, p->palNumEntries, colour);
}

int32_t GetBlackSubstitute(const AppContext* context) { return context ? context->black_substitute : 4; }

// `entries` is indexed by palette position, so it must reach entry 245 although its first ten are
// not read. Null keeps the current colours and still creates a palette. Each successful call
// creates a new object, which passes to the caller.
platform::HPALETTE SetUserPalette(const PALETTEENTRY* entries) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (entries)
    for (int i = 10; i <= 245; ++i) {
      g_palette_256.palPalEntry[i] = entries[i];
      g_palette_256.palPalEntry[i].peFlags = platform::PC_NOCOLLAPSE;
    }
  return platform::CreatePalette(as_log(g_palette_256));
}

int32_t BuildIdentityPalette(PALETTEENTRY* out, const PALETTEENTRY* in, uint8_t* remap) {
  if (!out || !in) return 0;
  // memmove because the two arrays may overlap; out == in works in place.
  if (out != in) memmove(out, in, 256 * sizeof(PALETTEENTRY));
  uint8_t local_remap[256];
  if (!remap) remap = local_remap;
  for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i);
  // A snapshot, so the searches below run without the lock.
  PALETTEENTRY statics[256];
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    memcpy(statics, g_palette_256.palPalEntry, sizeof statics);
  }
  int32_t changed = 0;
  auto place = [&](int i, int j) {
    if (j < 0 || j == i) return;
    // Set before the search for a twin, so a change to remap alone also makes the function return
    // 1.
    changed = 1;
    for (int k = 0; k < 256; ++k)
      if (k != i && colour_of(out[k]) == colour_of(out[i])) {
        remap[i] = uint8_t(k);
        return;
      }
    std::swap(out[i], out[j]);
    std::swap(remap[i], remap[j]);
  };
  // Each search starts at i, so slots already settled are not disturbed. The starting limit is far
  // above the largest possible distance, 3 * 255 = 765.
  for (int i = 0; i < 10; ++i) {
    int best = 1 << 30;
    place(i, closest_in(out, i, 256, statics[i], best));
  }
  for (int i = 246; i < 256; ++i) {
    int best = 1 << 30;
    int j = closest_in(out, i, 256, statics[i], best);
    // `best` still holds the distance found for j: if that is 30, a user entry at 30 gives -1 and
    // j stays, while one at 29 is taken. Entries 0-9 are settled and left out of both searches.
    const int k = closest_in(out, 10, 246, statics[i], best);  // only a strictly nearer one
    place(i, k >= 0 ? k : j);
  }
  for (int i = 0; i < 256; ++i) {
    if (i < 10 || i >= 246) {
      // Whatever was moved here, the slot ends with the exact static colour; the placing above
      // decides which input colour gives way.
      out[i] = statics[i];
      out[i].peFlags = 0;
      continue;
    }
    out[i].peFlags = platform::PC_NOCOLLAPSE;
    // Leaves no user entry with all three channels below 8: (7, 7, 7) becomes (8, 0, 0), while (8,
    // 0, 0) itself stays.
    if (out[i].peRed < 8 && out[i].peGreen < 8 && out[i].peBlue < 8) out[i] = {8, 0, 0, platform::PC_NOCOLLAPSE};
  }
  return changed;
}

void RgbQuadsToPaletteEntries(PALETTEENTRY* out, const platform::RGBQUAD* in, int32_t count) {
  for (int32_t i = 0; out && in && i < count; ++i) out[i] = {in[i].rgbRed, in[i].rgbGreen, in[i].rgbBlue, 0};
}

void PaletteEntriesToRgbQuads(platform::RGBQUAD* out, const PALETTEENTRY* in, int32_t count) {
  // RGBQUAD stores blue first and PALETTEENTRY red first, hence the reversed order of the
  // initialisers.
  for (int32_t i = 0; out && in && i < count; ++i) out[i] = {in[i].peBlue, in[i].peGreen, in[i].peRed, 0};
}

void GetModeColorTable(const AppContext* context, int32_t mode, platform::RGBQUAD* out, int32_t count) {
  if (!out || count < 1) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  const platform::LOGPALETTE* p = GetModePalettePtr(context, mode);
  // Slots past the end of the palette are zeroed: 256 slots in mode 2 get 16 colours and 240
  // zeros. A mode without a palette gets zeros throughout.
  const int32_t known = p ? std::min<int32_t>(count, p->palNumEntries) : 0;
  if (known) PaletteEntriesToRgbQuads(out, p->palPalEntry, known);
  for (int32_t i = known; i < count; ++i) out[i] = platform::RGBQUAD{};
}

void CopyPaletteEntries(const platform::LOGPALETTE* palette, PALETTEENTRY* out, int32_t first, int32_t count) {
  if (!palette || !out || first < 0 || count < 1) return;
  // Summed in 64 bits so that first + count cannot overflow. From 256 entries, first 250 and count
  // 10 copy 6, stored from out[0] on.
  const int64_t end = std::min<int64_t>(int64_t(first) + count, palette->palNumEntries);
  for (int64_t i = first; i < end; ++i) out[i - first] = palette->palPalEntry[i];
}

// Returns the size of header, colour table and pixels together, or 0 on failure. A null `out` just
// asks for the size; otherwise the header and table are written and the pixel area is left
// untouched.
uint32_t GetModeDIBHeader(const AppContext* context, int32_t mode, int32_t width, int32_t height, void* out) {
  if (mode == 6 || mode == 7 || mode == 8) mode = 4;
  const int32_t bits = ModeToDepth(mode);
  if (bits == 0 || width < 0) return 0;
  // Rows are padded to 4 bytes: 5 pixels of 8 bits are (40 + 31) / 32 * 4 = 8 bytes. With 3 rows
  // and a 1024-byte table the total is 40 + 1024 + 24 = 1088.
  const int64_t row_bytes = (int64_t(bits) * width + 31) / 32 * 4;
  // A negative height counts by its magnitude here, while the header keeps the sign. Widening
  // before the negation covers the lowest 32-bit value too.
  const int64_t image = row_bytes * (height < 0 ? -int64_t(height) : int64_t(height));
  // Four bytes per colour: 1024 for 8 bits, 64 for 4. For 16 and 24 bits the mask leaves 0,
  // meaning no table.
  const uint32_t table_bytes = uint32_t(4u << bits) & 0xFFFF;
  const int64_t total = 40 + int64_t(table_bytes) + image;
  if (total > 0xFFFFFFFFll) return 0;
  if (out) {
    platform::BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = uint16_t(bits);
    header.biCompression = platform::BI_RGB;
    header.biSizeImage = uint32_t(image);
    memcpy(out, &header, sizeof header);
    // GetModeColorTable locks g_mutex itself, so the lock must not be held here. With no table the
    // count is 0 and it returns at once.
    GetModeColorTable(context, mode, reinterpret_cast<platform::RGBQUAD*>(static_cast<uint8_t*>(out) + 40),
                      int32_t(table_bytes / 4));
  }
  return uint32_t(total);
}

int32_t GetDisplayModeList(DisplayModeRecord* out, int32_t count) {
  if (!out || count < 1) return 0;
  int32_t n = 0;
  // The closing record of depth 0 ends the loop before the array does, so a count of 10 yields 4
  // records.
  while (n < count && kModeList[n].bits_per_pixel != 0) {
    out[n] = kModeList[n];
    ++n;
  }
  return n;
}

}  // namespace korvex
