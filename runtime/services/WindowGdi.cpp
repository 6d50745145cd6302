#include "runtime/services/WindowGdi.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#if __has_include("platform/gdi/GdiShapes.h")
#include "platform/gdi/GdiShapes.h"
#define KORVEX_HAVE_GDI_SHAPES 1
#endif

namespace korvex::window_gdi {

#ifdef KORVEX_HAVE_GDI_SHAPES
platform::HBRUSH StockBrush(int index) { return static_cast<platform::HBRUSH>(platform::GetStockObject(index)); }
platform::HPEN MakePen(int style, int width, uint32_t colour) { return platform::CreatePen(style, width, colour); }
platform::HPALETTE SelectDCPalette(platform::HDC dc, platform::HPALETTE palette) {
  return platform::SelectPalette(dc, palette, platform::FALSE);
}
void RealizeDCPalette(platform::HDC dc) { platform::RealizePalette(dc); }
bool ClipBox(platform::HDC dc, platform::RECT* box) {
  const platform::INT kind = platform::GetClipBox(dc, box);
  if (kind == platform::ERROR_REGION) {
    const platform::SIZE size = platform::DCBitmapSize(dc);
    *box = platform::RECT{0, 0, size.cx, size.cy};
  }
  return box->left < box->right && box->top < box->bottom;
}
void FillWithBrush(platform::HDC dc, const platform::RECT* rect, uintptr_t brush) {
  platform::FillRect(dc, rect, reinterpret_cast<platform::HBRUSH>(brush));
}
#else
// Until the GDI shapes exist: stock brushes are tokens, pens are not made.
platform::HBRUSH StockBrush(int index) { return reinterpret_cast<platform::HBRUSH>(uintptr_t(0x7F00 + index)); }
platform::HPEN MakePen(int, int, uint32_t) { return nullptr; }
platform::HPALETTE SelectDCPalette(platform::HDC, platform::HPALETTE) { return nullptr; }
void RealizeDCPalette(platform::HDC) {}
bool ClipBox(platform::HDC dc, platform::RECT* box) {
  const platform::SIZE size = platform::DCBitmapSize(dc);
  *box = platform::RECT{0, 0, size.cx, size.cy};
  return size.cx > 0 && size.cy > 0;
}
void FillWithBrush(platform::HDC, const platform::RECT*, uintptr_t) {}
#endif

void DeleteGdiObject(void* object) {
  if (object) platform::DeleteObject(object);
}

}  // namespace korvex::window_gdi
