// Internal: the GDI calls the window services make, in one place.
#pragma once

#include "platform/base/Types.h"

namespace korvex::window_gdi {

constexpr int kWhiteBrush = 0;
constexpr int kBlackBrush = 4;
constexpr int kNullBrush = 5;

platform::HBRUSH StockBrush(int index);
platform::HPEN MakePen(int style, int width, uint32_t colour);
void DeleteGdiObject(void* object);
// The previous palette.
platform::HPALETTE SelectDCPalette(platform::HDC dc, platform::HPALETTE palette);
void RealizeDCPalette(platform::HDC dc);
// The DC's clip box; false when it is empty. Without a clip region, the
// whole bitmap.
bool ClipBox(platform::HDC dc, platform::RECT* box);
void FillWithBrush(platform::HDC dc, const platform::RECT* rect, uintptr_t brush);

}  // namespace korvex::window_gdi
