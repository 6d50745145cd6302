// The window side of an application context's palette: selecting it into the
// DCs of the context's windows (and realising it there) and handing it to
// their window surfaces.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

struct AppContext;
struct AppWindow;
namespace korvex {
struct SharedPalette;
}

namespace korvex::window_palettes {

// Selects the palette's handle into the window's own DC, unless another window
// is in full screen without allowing it, keeping the DC's earlier palette the
// first time; the window surface gets the palette in any case.
void SelectDisplayPalette(AppWindow* window, SharedPalette* palette);
// Export 126: the context's palette, then, in mode 3, reselected into every
// window that showed the old one.
void SetContextPalette(AppContext* context, platform::HPALETTE handle, SharedPalette* palette);
// Export 121: the context's palette from a handle, then, in mode 3, selected
// into every window of the context.
int32_t SetContextPaletteHandle(AppContext* context, platform::HPALETTE handle);

}  // namespace korvex::window_palettes
