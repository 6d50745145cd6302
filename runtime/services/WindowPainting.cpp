/*
 * Moves a window's surface to the screen, either by describing its pixels as a DIB and copying
 * them to the window's own DC, or by letting a driver surface present itself. RefreshAppWindow is
 * the per-frame path: it optionally waits for the beam, copies each listed update rectangle and
 * empties the list. The WM_PAINT and WM_ERASEBKGND handlers go through PaintWindowFromSurface
 * instead, which works from the area asked for and leaves the list alone. A stretching window
 * whose client size differs from its surface is redrawn whole on both paths.
 */
#include "runtime/services/WindowPainting.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowGdi.h"
#include "runtime/surface/ImageSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace korvex {
namespace {

using namespace platform;

// Surfaces of display-driver modules; types 9 and 13 present themselves.
bool IsDriverType(int32_t type) { return type >= 9 && type <= 16; }
bool PresentsItself(int32_t type) { return type == 9 || type == 13; }

// The window surface's pixels described as a DIB: 8 bits with the surface's
// palette, 16 bits 5:6:5 through bit fields, 15 as 16-bit 5:5:5; top-down
// unless the surface keeps its rows bottom-up.
struct DibDescription {
  BITMAPINFOHEADER header;
  // Must directly follow the header, because GDI reads the colour table or masks from there once
  // the block is cast to BITMAPINFO.
  RGBQUAD colours[256];  // or the three bit-field masks
};

bool DescribeSurface(cSurfaceHandle* handle, cSurfaceImplementation* s, DibDescription* dib) {
  if (!s->buffer || s->width <= 0 || s->height <= 0) return false;
  *dib = DibDescription{};
  BITMAPINFOHEADER& h = dib->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = s->width;
  // A negative height marks a DIB as top-down, so a 480-row surface stored top row first is
  // described as -480.
  h.biHeight = s->bottomUp ? s->height : -s->height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(s->depth == 15 ? 16 : s->depth);
  h.biCompression = BI_RGB;
  if (s->depth == 16) {
    h.biCompression = BI_BITFIELDS;
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(dib->colours, masks, sizeof masks);
  } else if (s->depth == 8) {
    // Palette entries run red, green, blue while RGBQUAD starts with blue, hence the swap below.
    // Entries the surface does not deliver stay black.
    PALETTEENTRY entries[256] = {};
    const int32_t count = handle->GetPaletteEntries(entries, 0, 256);
    h.biClrUsed = 256;
    for (int32_t i = 0; i < count && i < 256; ++i)
      dib->colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  }
  return true;
}

const BITMAPINFO* AsInfo(const DibDescription& dib) { return reinterpret_cast<const BITMAPINFO*>(&dib); }

// Opaque copy of a client-area rectangle from the same place of the surface.
void CopyToDC(AppWindow* window, const RECT& r) {
  cSurfaceImplementation* s = window->surface_implementation;
  DibDescription dib;
  if (!DescribeSurface(window->surface, s, &dib)) return;
  // A bottom-up DIB counts its source rows from the bottom.
  const int32_t source_y = s->bottomUp ? s->height - r.bottom : r.top;
  // Start scan 0 with the full height tells GDI that the buffer holds the entire image. For a
  // bottom-up surface 100 rows high, rows 10 to 30 begin at source row 100 - 30 = 70.
  SetDIBitsToDevice(window->own_dc, r.left, r.top, static_cast<DWORD>(r.right - r.left),
                    static_cast<DWORD>(r.bottom - r.top), r.left, source_y, 0, static_cast<UINT>(s->height), s->buffer,
                    AsInfo(dib), DIB_RGB_COLORS);
}

void StretchToDC(AppWindow* window, const RECT& client) {
  cSurfaceImplementation* s = window->surface_implementation;
  DibDescription dib;
  if (!DescribeSurface(window->surface, s, &dib)) return;
  StretchDIBits(window->own_dc, 0, 0, client.right, client.bottom, 0, 0, s->width, s->height, s->buffer, AsInfo(dib),
                DIB_RGB_COLORS, SRCCOPY);
}

// The 16.16 ratios of client to surface; false when nothing can be drawn.
bool Ratios(cSurfaceImplementation* s, const RECT& client, uint64_t* rx, uint64_t* ry) {
  if (s->width <= 0 || s->height <= 0) return false;
  *rx = (uint64_t(uint32_t(client.right)) << 16) / uint32_t(s->width);
  *ry = (uint64_t(uint32_t(client.bottom)) << 16) / uint32_t(s->height);
  // A ratio is 0 when the client side is 0 or less than 1/65536 of the surface side.
  return *rx != 0 && *ry != 0;
}

// The ratio of equal sides: 640 << 16 divided by 640. A client twice as wide gives 0x20000.
constexpr uint64_t kOneToOne = 0x10000;

}  // namespace

void PaintWindowFromSurface(AppWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!window || (window->window_flags & kWindowRefreshOff) || !window->surface_implementation) return;
  cSurfaceImplementation* s = window->surface_implementation;
  const int32_t type = s->GetType();
  if (IsDriverType(type)) {
    // Driver types other than these two get nothing drawn here, since no DIB copy is tried for
    // them.
    if (PresentsItself(type)) window->surface->PresentFrame();
    return;
  }
  RECT client{};
  GetClientRect(window->window, &client);
  if (!window->own_dc || client.right <= 0 || client.bottom <= 0) return;
  if (window->kind_flags & kKindStretch) {
    uint64_t rx, ry;
    if (!Ratios(s, client, &rx, &ry)) return;
    // Scaling ignores the requested area and redraws the whole client; at one to one the plain
    // copy below is enough.
    if (rx != kOneToOne || ry != kOneToOne) {
      StretchToDC(window, client);
      return;
    }
  }
  // The far edges come from the unclamped x and y, so cutting the near side does not shift them: x
  // -5 with width 20 in a client 10 wide gives 0 to 10.
  const RECT r{std::max(x, 0), std::max(y, 0), std::min(x + width, client.right), std::min(y + height, client.bottom)};
  if (r.left < r.right && r.top < r.bottom) CopyToDC(window, r);
}

bool PaintFromSurface(AppWindow* window) {
  // False leaves the message to the caller, with the paint region not yet validated.
  if ((window->kind_flags & kKindDefaultPaint) || !(window->mode_word & 0x10) || !window->surface_flag) return false;
  PAINTSTRUCT paint{};
  // The pair validates the region, without which Windows would keep sending WM_PAINT. The
  // rectangle stays in the structure after EndPaint, and the copy then goes through the window's
  // own DC.
  BeginPaint(window->window, &paint);
  EndPaint(window->window, &paint);
  const RECT& r = paint.rcPaint;
  if (r.left < r.right && r.top < r.bottom)
    PaintWindowFromSurface(window, r.left, r.top, r.right - r.left, r.bottom - r.top);
  return true;
}

// Answers 1 when the erase counts as done and 0 when it does not. The DC passed in supplies the
// clip box and takes the brush fill; surface pixels go to the window's own DC.
LRESULT EraseBackground(AppWindow* window, HDC dc) {
  RECT box{};
  if (IsIconic(window->window) || !window_gdi::ClipBox(dc, &box)) return 1;
  if (!window->surface_flag) {
    if (window->background_brush) window_gdi::FillWithBrush(dc, &box, window->background_brush);
    return 1;
  }
  // In this mode PaintFromSurface draws the surface on WM_PAINT, so nothing is copied here.
  if (window->mode_word & 0x10) return 0;
  RECT client{};
  GetClientRect(window->window, &client);
  box.right = std::min(box.right, client.right);
  box.bottom = std::min(box.bottom, client.bottom);
  // A zero area size sets no limit.
  if (window->area_width && window->area_height) {
    box.right = std::min(box.right, window->area_width);
    box.bottom = std::min(box.bottom, window->area_height);
  }
  if (box.left < box.right && box.top < box.bottom)
    PaintWindowFromSurface(window, box.left, box.top, box.right - box.left, box.bottom - box.top);
  return 1;
}

int32_t RefreshAppWindow(AppWindow* window) {
  // While refresh is off the list is left as it is, so collected changes appear with the first
  // refresh after it is turned on again.
  if (!window || (window->window_flags & kWindowRefreshOff) || !window->surface_implementation) return 0;
  cSurfaceImplementation* s = window->surface_implementation;
  const int32_t type = s->GetType();
  if (IsDriverType(type)) {
    // Driver surfaces are not copied from the list, so it is emptied even for types that do not
    // present here.
    ClearUpdateRects(window);
    if (PresentsItself(type)) {
      if (window->window_flags & kWindowWaitVerticalBlank) s->WaitForSync();
      window->surface->PresentFrame();
      image_surfaces::PurgeImageSurfaceCache(window->context);
    }
    return 1;
  }
  // The wait comes before any pixels are copied, so that the copy starts once the beam is out of
  // the way.
  if (window->window_flags & kWindowWaitVerticalBlank) WaitForBeam(window);
  RECT client{};
  GetClientRect(window->window, &client);
  if (client.right <= 0 || client.bottom <= 0 || !window->own_dc) return 0;
  if (window->kind_flags & kKindStretch) {
    uint64_t rx, ry;
    if (!Ratios(s, client, &rx, &ry)) return 0;
    if (rx != kOneToOne || ry != kOneToOne) {
      StretchToDC(window, client);
      // Leaves the whole area listed, so if the client later matches the surface size, the next
      // refresh copies everything.
      AddUpdateRect(window, nullptr);
      return 1;
    }
  }
  UpdateRectList* list = window->update_list;
  if (!list) return 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const RECT& u = list->rects[i];
    // Listed rectangles are in surface coordinates and may reach past the client area; what lies
    // outside is cut off and then dropped with the rest of the list.
    const RECT r{std::max(u.left, 0), std::max(u.top, 0), std::min(u.right, client.right),
                 std::min(u.bottom, client.bottom)};
    if (r.left < r.right && r.top < r.bottom) CopyToDC(window, r);
  }
  list->count = 0;
  return 1;
}

// Only flips the flag; nothing is drawn until the next refresh or paint.
AppWindow* EnableWindowRefresh(AppWindow* window, int32_t enable) {
  if (!window) return nullptr;
  if (enable) {
    window->window_flags &= static_cast<uint16_t>(~kWindowRefreshOff);
  } else {
    window->window_flags |= kWindowRefreshOff;
  }
  return window;
}

}  // namespace korvex
