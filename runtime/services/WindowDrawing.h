// Drawing services on a window's surface with the window's pen, colours and
// mix modes; each records what it touched as update rectangles. Without a
// window or a window surface they do nothing and answer 0.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

struct AppWindow;

namespace korvex {

// Export 43: right and bottom inclusive.
int32_t FillWindowRect(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
// Export 41: the rectangle is recorded before the fill through the surface's DC.
int32_t FillWindowRectBrush(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            uintptr_t brush);
// Export 48: right and bottom exclusive.
int32_t DrawWindowRectangle(AppWindow* window, const platform::RECT* rect);
// Export 44: four signed 16-bit values, right and bottom inclusive.
int32_t DrawWindowRectangle16(AppWindow* window, const int16_t* rect);
// Export 45: count segments through count + 1 points; a count below 1 draws
// and records nothing.
void DrawWindowPolyline(AppWindow* window, const platform::POINT* points, int32_t count);
// Exports 40 and 1081: flag 0x8000 measures only (the bottom changes).
int32_t DrawWindowTextA(AppWindow* window, uintptr_t font, platform::RECT* rect, const char* text, uint32_t colour,
                        uint32_t flags);
int32_t DrawWindowTextW(AppWindow* window, uintptr_t font, platform::RECT* rect, const char16_t* text,
                        uint32_t colour, uint32_t flags);
// Export 42.
void SetWindowSurfaceClip(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Export 46.
int32_t CopyWindowRect(AppWindow* window, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h);
// Exports 28, 30.
platform::HDC GetWindowSurfaceDC(AppWindow* window);
void ReleaseWindowSurfaceDC(AppWindow* window, platform::HDC dc);
// Export 35: the screen under the client area into the window surface;
// ReleaseDC's answer, 0 without a screen DC.
int32_t CaptureScreenUnderWindow(AppWindow* window);
// For the sprite erase: a flat fill, by colour above 8 bits, by index
// (colour & 0xFF) at 8 bits. Right and bottom exclusive.
void FillWindowSurfaceRect(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           uint32_t colour);

}  // namespace korvex
