// Frame refresh and painting: window surfaces reach the window's DC through
// the update rectangles, whole when the window stretches its surface, after
// an optional wait for the display's beam.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

struct AppWindow;

namespace korvex {

// Export 62; the result carries no meaning (1 when something was drawn).
int32_t RefreshAppWindow(AppWindow* window);
// Export 63: nonzero enables; returns the window.
AppWindow* EnableWindowRefresh(AppWindow* window, int32_t enable);

// Copies (or stretches) the surface onto the client rectangle's area given.
void PaintWindowFromSurface(AppWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
// WM_PAINT: true when handled (answer 0).
bool PaintFromSurface(AppWindow* window);
// WM_ERASEBKGND with its DC; the procedure's answer.
platform::LRESULT EraseBackground(AppWindow* window, platform::HDC dc);

// The beam wait of a refresh with the waiting flag (kept separate so its
// table of cases runs without surfaces): sleeps, polls the scan line and
// sets the last frame time.
void WaitForBeam(AppWindow* window);

}  // namespace korvex
