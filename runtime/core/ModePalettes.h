// The default palette of every display mode, the screen's static colours,
// identity palettes, colour-to-index conversion per mode and the DIB header
// of a mode.
#pragma once
#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/SharedPalette.h"

// One record of the display-mode list.
struct DisplayModeRecord {
  int32_t bits_per_pixel;
  int32_t colour_depth;
  int32_t mode;
  int32_t reserved[5];
};
static_assert(sizeof(DisplayModeRecord) == 32);

namespace korvex {

// Capture the screen's static colours into the 16- and 256-entry palettes,
// then register the calling thread with the shared-palette registry (its
// first palette: the 256-entry default).
void RegisterPaletteThread();

// The mode's palette (the context's in mode 3 when it has one); null for
// modes without a palette. Valid until the next capture or SetUserPalette.
const platform::LOGPALETTE* GetModePalettePtr(const AppContext* context, int32_t mode);
// Copy of the mode's palette (header and entries, flags cleared) into `out`
// (room for the count, null: count only); the entry count, 0 without one.
int32_t GetDefaultPalette(platform::LOGPALETTE* out, int32_t mode, const AppContext* context);
// 0x00BBGGRR of an entry; 0 without a palette or for an index outside it.
uint32_t GetModePaletteEntry(const AppContext* context, int32_t mode, int32_t index);
// Palette index for a colour in a mode: -1 for the modes without a palette;
// the index form 0x01000000 + i gives i; in mode 3 the static colours win
// exact matches.
int32_t ColorToModeIndex(const AppContext* context, int32_t mode, uint32_t colour);
// The context's substitute index for black; 4 without a context.
int32_t GetBlackSubstitute(const AppContext* context);
// Entries 10-245 of `entries` (256, null: none) become those of the 256-entry
// default palette; returns a new palette handle over all 256 (caller owns).
platform::HPALETTE SetUserPalette(const platform::PALETTEENTRY* entries);
// Static colours put in their places in `out` (256; may be `in`); remap
// (256, null allowed) says where each original index went. Nonzero when
// any colour had to move.
int32_t BuildIdentityPalette(platform::PALETTEENTRY* out, const platform::PALETTEENTRY* in, uint8_t* remap);
// Entries and DIB colour-table quads, red and blue exchanged; flags and
// reserved bytes become 0.
void RgbQuadsToPaletteEntries(platform::PALETTEENTRY* out, const platform::RGBQUAD* in, int32_t count);
void PaletteEntriesToRgbQuads(platform::RGBQUAD* out, const platform::PALETTEENTRY* in, int32_t count);
// The mode's palette as `count` quads of a DIB colour table (black past its
// entries); 0 quads for a mode without a palette.
void GetModeColorTable(const AppContext* context, int32_t mode, platform::RGBQUAD* out, int32_t count);
// Copy `count` entries from `first`, only those inside the palette.
void CopyPaletteEntries(const platform::LOGPALETTE* palette, platform::PALETTEENTRY* out, int32_t first,
                        int32_t count);
// BITMAPINFOHEADER and colour table of a mode into `out` (null: size only);
// the bytes of header, colour table and pixels; 0 for a mode without depth
// or a size beyond 32 bits.
uint32_t GetModeDIBHeader(const AppContext* context, int32_t mode, int32_t width, int32_t height, void* out);

// Copies up to `count` records; the number copied.
int32_t GetDisplayModeList(DisplayModeRecord* out, int32_t count);

}  // namespace korvex
