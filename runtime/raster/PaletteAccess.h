// Internal to the surface layers: what surfaces and the 8-bit routines ask of
// a shared palette. One place, so the palette class can change behind it.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

namespace korvex {
struct SharedPalette;
}

namespace palette_access {

void AddRef(korvex::SharedPalette* palette);     // null: nothing
void Release(korvex::SharedPalette* palette);    // null: nothing
int32_t EntryCount(const korvex::SharedPalette* palette);
const platform::PALETTEENTRY* Entries(const korvex::SharedPalette* palette);
// Nearest index of a 0x00BBGGRR colour among entries first_index and up.
int32_t NearestIndex(korvex::SharedPalette* palette, uint32_t colour, int32_t first_index);
int32_t BlackSubstitute(korvex::SharedPalette* palette);
// A new palette from the entries, holding one reference; null on failure.
korvex::SharedPalette* Create(const platform::LOGPALETTE* entries);
// A new copy of the library's default palette, one reference; null on failure.
korvex::SharedPalette* CreateDefault();
// The process-wide grey palette (entry i = i, i, i), never freed; null when it
// cannot be made.
korvex::SharedPalette* Grey();

}  // namespace palette_access
