// The palette of an application context: the shared palette it holds, its
// black substitute, and the 8-bit back buffer that draws with it. (Selecting
// the palette into the context's windows is the window services' part.)
#pragma once
#include <cstdint>

#include "runtime/core/AppContext.h"
#include "runtime/core/SharedPalette.h"

namespace korvex {

// Makes `palette` (or, without one, the shared palette of the handle's first
// 256 entries, or of the default palette for a null handle) the context's:
// the old one released, the black substitute copied, the handle remembered
// by the palette, an 8-bit back buffer given the palette.
void SetDisplayPalette(AppContext* context, platform::HPALETTE handle, SharedPalette* palette);
// SetDisplayPalette unless `palette` already is the context's.
void SetContextPalette(AppContext* context, platform::HPALETTE handle, SharedPalette* palette);
// SetDisplayPalette from a handle that differs from the current palette's;
// the mode for modes other than 3, else 1 while the context has a palette.
int32_t SetContextPaletteHandle(AppContext* context, platform::HPALETTE handle);

}  // namespace korvex
