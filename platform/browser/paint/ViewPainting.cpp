/*
 * Draws with cairo for a GDI device context. A whole view is painted into an off-screen image the
 * size of its target and then copied across, while frames and the gaps between them go straight
 * onto a cairo context the caller supplies. Those two work in whatever coordinates that context
 * has, so inside a view's paint callback they are scaled along with the page.
 */
#include "platform/browser/paint/ViewPainting.h"

#include <cairo.h>

#include "platform/gdi/Gdi.h"

namespace platform::browser {

bool PaintView(HDC dc, const RECT& bounds, int32_t viewWidth, int32_t viewHeight,
               const std::function<void(_cairo*)>& paint) {
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  // Also keeps the scale's divisions below from dividing by zero.
  if (width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // On failure cairo returns an error surface, not null, so it can still be destroyed.
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Each axis scales by itself: an 800 pixel wide view in 400 pixel bounds is drawn at 0.5 across.
  cairo_scale(cr, static_cast<double>(width) / viewWidth, static_cast<double>(height) / viewHeight);
  paint(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the pixels before they are read directly.
  cairo_surface_flush(surface);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // cairo rows run top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // cairo's rows are exactly width · 4 bytes for RGB24 at these widths.
  const bool ok = cairo_image_surface_get_stride(surface) == width * 4 &&
                  SetDIBitsToDevice(dc, bounds.left, bounds.top, static_cast<DWORD>(width), static_cast<DWORD>(height),
                                    0, 0, 0, static_cast<UINT>(height), cairo_image_surface_get_data(surface), &info,
                                    DIB_RGB_COLORS) != 0;
  cairo_surface_destroy(surface);
  return ok;
}

void PaintFrame(_cairo* cr, int32_t left, int32_t top, int32_t width, int32_t height,
                const std::function<void(_cairo*)>& paint) {
  // A clip can only shrink, so without the save and restore the next frame would be cut to this
  // one.
  cairo_save(cr);
  cairo_translate(cr, left, top);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  paint(cr);
  cairo_restore(cr);
}

void PaintFrameGaps(_cairo* cr, const std::vector<FrameGap>& gaps, int32_t x, int32_t y) {
  for (const FrameGap& gap : gaps) {
    const double left = gap.x - x, top = gap.y - y;
    cairo_set_source_rgb(cr, 208 / 255.0, 208 / 255.0, 208 / 255.0);
    cairo_rectangle(cr, left, top, gap.width, gap.height);
    cairo_fill(cr);
    // Under 3 pixels, the two edge lines would leave no fill between them.
    if ((gap.vertical ? gap.width : gap.height) < 3) continue;
    const double lineWidth = gap.vertical ? 1 : gap.width, lineHeight = gap.vertical ? gap.height : 1;
    cairo_set_source_rgb(cr, 170 / 255.0, 170 / 255.0, 170 / 255.0);
    cairo_rectangle(cr, left, top, lineWidth, lineHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // A vertical gap 4 wide at left 10 gets its last line at 13.
    cairo_rectangle(cr, gap.vertical ? left + gap.width - 1 : left, gap.vertical ? top : top + gap.height - 1,
                    lineWidth, lineHeight);
    cairo_fill(cr);
  }
}

}  // namespace platform::browser
