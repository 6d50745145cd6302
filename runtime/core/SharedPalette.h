// Shared palettes: 256-entry logical palettes shared within a thread, each
// with a lazily built 5:5:5 inverse table, a lazily made palette handle and a
// reference count; and the per-thread registry that holds them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

namespace korvex {

// A LOGPALETTE with room for all 256 entries.
struct LogPalette256 {
  platform::WORD palVersion;     // 0x300
  platform::WORD palNumEntries;  // entries in use, at most 256
  platform::PALETTEENTRY palPalEntry[256];
};
static_assert(sizeof(LogPalette256) == 1028 && offsetof(LogPalette256, palPalEntry) == 4);

inline constexpr uint32_t kInverseTableBytes = 32768;  // one byte per 5:5:5 key

// One heap block. Every flags byte is 0, and no entry but 0 is pure black
// (such entries are stored as (8, 0, 0)).
struct SharedPalette {
  LogPalette256 palette;
  uint8_t* inverse;           // kInverseTableBytes; 0 = key not looked up yet
  platform::HPALETTE handle;  // null until made or set
  int32_t black_substitute;   // nearest entry to black among 1 .. count - 1
  std::atomic<int32_t> refs;
};
static_assert(offsetof(SharedPalette, inverse) == 1032 && offsetof(SharedPalette, handle) == 1040 &&
              offsetof(SharedPalette, black_substitute) == 1048 && offsetof(SharedPalette, refs) == 1052);

// 5:5:5 key of a colour 0x00BBGGRR.
constexpr uint32_t PaletteKey(uint32_t colour) {
  return (colour & 0xF8) << 7 | (colour >> 11 & 0x1F) << 5 | (colour >> 19 & 0x1F);
}

// The calling thread's palette with these colours (only the entries the
// record declares are read, at most 256; the rest are black), one reference
// more; a new one when none matches. Null when the thread is not registered
// or memory runs out.
SharedPalette* GetSharedPalette(const platform::LOGPALETTE* palette);
// The first palette of the calling thread with one reference more, or null.
SharedPalette* GetThreadDefaultPalette();
SharedPalette* AddRefPalette(SharedPalette* palette);
// One reference less; the last frees the palette, its table and its handle.
void ReleasePalette(SharedPalette* palette);
// Identity form of the palette (static colours in place); fills remap[256]
// (null allowed). The palette itself when nothing moved, else the shared
// palette of the identity form; one reference more either way.
SharedPalette* GetIdentitySharedPalette(SharedPalette* palette, uint8_t* remap);
// The palette handle, made on first request (entries 10-245 PC_NOCOLLAPSE).
platform::HPALETTE GetPaletteHandle(SharedPalette* palette);
// Allocate and seed the inverse table on first request: 1, or 0.
int32_t BuildInverseTable(SharedPalette* palette);
// Table lookup, searching and caching on a miss (the table is built first
// when missing). 0 for a null palette.
int32_t GetNearestIndexCached(SharedPalette* palette, uint32_t colour);
// Black gives 0; an entry equal to the colour at (colour & 0xFF) gives that
// index; otherwise the cached or plain search.
int32_t GetNearestPaletteIndex(SharedPalette* palette, uint32_t colour);

// A palette outside every thread's registry, for data all threads read: one
// permanent reference, its inverse table complete (no lookup writes to it).
// Null when memory runs out.
SharedPalette* CreateStandalonePalette(const platform::LOGPALETTE* palette);

// Registry. Registration counts; the last unregistration drops the
// registry's reference on the thread's first palette, frees the palettes no
// one else holds, and lets the others go with their last release.
// Register the calling thread (counted) and take the registry's reference
// on its palette with these colours (null: none).
void RegisterPaletteThreadRecord(const platform::LOGPALETTE* first_palette);
void UnregisterPaletteThread();
// Frees every palette of every thread and the registry (process end).
void FreeAllPalettes();
// Number of palettes registered to the calling thread (tests, checks).
int32_t ThreadPaletteCount();

}  // namespace korvex
