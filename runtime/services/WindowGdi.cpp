/*
 * Thin wrappers that pass palette, brush, pen and clip requests to GDI, adding a fallback for a DC
 * without a usable clip region and a null check on deletion.
 */
#include "runtime/services/WindowGdi.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/gdi/GdiShapes.h"

namespace korvex::window_gdi {

platform::HBRUSH StockBrush(int index) { return static_cast<platform::HBRUSH>(platform::GetStockObject(index)); }
// The caller owns the new pen and frees it with DeleteGdiObject once no DC has it selected.
platform::HPEN MakePen(int style, int width, uint32_t colour) { return platform::CreatePen(style, width, colour); }
platform::HPALETTE SelectDCPalette(platform::HDC dc, platform::HPALETTE palette) {
  // FALSE lets the palette be realised as a foreground palette when the window is active.
  return platform::SelectPalette(dc, palette, platform::FALSE);
}
void RealizeDCPalette(platform::HDC dc) { platform::RealizePalette(dc); }
bool ClipBox(platform::HDC dc, platform::RECT* box) {
  const platform::INT kind = platform::GetClipBox(dc, box);
  // The call failed and left no usable box, so the bitmap's size stands in for it.
  if (kind == platform::ERROR_REGION) {
    const platform::SIZE size = platform::DCBitmapSize(dc);
    *box = platform::RECT{0, 0, size.cx, size.cy};
  }
  return box->left < box->right && box->top < box->bottom;
}
void FillWithBrush(platform::HDC dc, const platform::RECT* rect, uintptr_t brush) {
  platform::FillRect(dc, rect, reinterpret_cast<platform::HBRUSH>(brush));
}

void DeleteGdiObject(void* object) {
  if (object) platform::DeleteObject(object);
}

}  // namespace korvex::window_gdi
