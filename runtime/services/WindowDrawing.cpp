/*
 * Draws fills, frames, lines and text on a window's surface, either through the surface handle's
 * own calls or through GDI on a DC borrowed from it. Work starts only when window, surface and
 * implementation all exist, and a DC borrowed inside a call goes back before that call returns.
 * The GDI paths, text drawing and FillWindowRect also add the touched area to the window's update
 * list, from which a later refresh copies to the screen. Clipping, copying, capturing and
 * FillWindowSurfaceRect leave that list alone. Some calls take inclusive edges and others
 * exclusive ones, while the list expects exclusive ones.
 */
#include "runtime/services/WindowDrawing.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace korvex {
namespace {

using namespace platform;

constexpr uint32_t kMeasureOnly = 0x8000;
constexpr uint32_t kKeepPrefixes = 0x4000;
constexpr UINT kMeasureFormatBits = 0x27;
// These bits include kNoPrefix, which is why kKeepPrefixes has to take it out again when
// measuring.
constexpr UINT kMeasureFormat = 0x850;  // added to every measuring format
constexpr UINT kNoPrefix = 0x800;
constexpr uintptr_t kTextInk = 1;
constexpr uintptr_t kTextQuality = 8;

bool HasSurface(const AppWindow* window) { return window && window->surface && window->surface_implementation; }

// The field holds the width less one, so a zeroed window draws with a pen of width 1.
int32_t PenWidth(const AppWindow* window) { return window->pen_width_minus_one + 1; }

// Surfaces of a display-driver module's first type draw through the facade,
// not through a DC, and keep no update rectangles.
constexpr int32_t kDriverDrawingKind = 4;
bool DrawsThroughFacade(AppWindow* window) { return window->surface->GetKind() == kDriverDrawingKind; }

// Shared body of the A and W entries; the character size picks the surface call at compile time.
template <typename Char>
int32_t DrawWindowText(AppWindow* window, uintptr_t font, RECT* rect, const Char* text, uint32_t colour,
                       uint32_t flags) {
  if (!HasSurface(window) || !rect) return 0;
  cSurfaceHandle* s = window->surface;
  const auto draw = [&](UINT format) {
    const auto t = reinterpret_cast<uintptr_t>(text);
    const auto r = reinterpret_cast<uintptr_t>(rect);
    if constexpr (sizeof(Char) == 1) {
      return s->DrawTextA(t, uintptr_t(-1), r, format, colour, font, kTextInk, 0, 0, 0, 0, 0, kTextQuality);
    } else {
      return s->DrawTextW(t, uintptr_t(-1), r, format, colour, font, kTextInk, 0, 0, 0, 0, 0, kTextQuality);
    }
  };
  if (flags & kMeasureOnly) {
    // Only the bits in kMeasureFormatBits survive from the caller. Flags 0x8001 give 0x1 | 0x850 |
    // 0x400 = 0xC51, and with 0x4000 added the prefix bit drops out, leaving 0x451.
    UINT format = (flags & kMeasureFormatBits) | kMeasureFormat | DT_CALCRECT;
    if (flags & kKeepPrefixes) format &= ~kNoPrefix;
    // DT_CALCRECT may move the right edge as well as the bottom; putting it back keeps the
    // caller's layout width, so a second measurement wraps at the same place.
    const LONG right = rect->right;
    const int32_t result = draw(format);
    rect->right = right;
    return result;
  }
  const int32_t result = draw(flags);
  // The caller's whole rectangle is recorded, not the extent of the text inside it.
  AddUpdateRect(window, rect);
  return result;
}

}  // namespace

int32_t FillWindowRect(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  if (!HasSurface(window)) return 0;
  // Inclusive edges become a size here and exclusive edges below: left 10 and right 19 fill 10
  // pixels and record 10 to 20.
  const int32_t result = window->surface->FillRectColor(left, top, right - left + 1, bottom - top + 1, colour);
  AddUpdateRectXY(window, left, top, right + 1, bottom + 1);
  return result;
}

int32_t FillWindowRectBrush(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            uintptr_t brush) {
  if (!HasSurface(window)) return 0;
  const RECT r{left, top, right, bottom};
  // FillRect and the update list both take exclusive edges, so one rectangle serves both. It stays
  // recorded even if no DC can be had.
  AddUpdateRect(window, &r);
  HDC dc = window->surface->GetDC();
  if (!dc) return 0;
  const INT result = FillRect(dc, &r, reinterpret_cast<HBRUSH>(brush));
  window->surface->ReleaseDC(dc);
  return result;
}

int32_t DrawWindowRectangle(AppWindow* window, const RECT* rect) {
  if (!HasSurface(window) || !rect) return 0;
  // This path leaves before any update rectangle is added, since such surfaces do not reach the
  // screen through the list.
  if (DrawsThroughFacade(window))
    return window->surface->RectangleSolid(rect->left, rect->top, rect->right, rect->bottom, 0, PenWidth(window),
                                           window->pen_colour, 0);
  AddUpdateRect(window, rect);
  HDC dc = window->surface->GetDC();
  if (!dc) return 0;
  const int32_t w = PenWidth(window);
  BOOL drawn;
  // A one-pixel XOR frame goes to DrawFocusRect, which XORs by itself, so drawing the same frame
  // twice removes it. Other frames use the window's pen, or the DC's current pen when the window
  // has none.
  if (window->rop2 != R2_XORPEN || w > 1) {
    // The null brush keeps Rectangle from painting over the interior.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ pen = window->pen ? SelectObject(dc, window->pen) : nullptr;
    drawn = Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    // The earlier objects go back before the DC is released, so the window's pen is no longer
    // selected and can be deleted later.
    if (window->pen) SelectObject(dc, pen);
    SelectObject(dc, brush);
  } else {
    drawn = DrawFocusRect(dc, rect);
  }
  window->surface->ReleaseDC(dc);
  const RECT strips[] = {{rect->left, rect->top, rect->right, rect->top + w},
                         {rect->right - w, rect->top + w, rect->right, rect->bottom - w},
                         {rect->left, rect->bottom - w, rect->right, rect->bottom},
                         {rect->left, rect->top + w, rect->left + w, rect->bottom - w}};
  for (const RECT& strip : strips) AddUpdateRect(window, &strip);
  return drawn;
}

int32_t DrawWindowRectangle16(AppWindow* window, const int16_t* rect) {
  if (!rect) return 0;
  // The 16-bit values widen to int before the addition, so an edge of 32767 becomes 32768 instead
  // of wrapping.
  const RECT r{rect[0], rect[1], rect[2] + 1, rect[3] + 1};
  return DrawWindowRectangle(window, &r);
}

// The caller must supply count + 1 readable points: both paths read points[count], the end of the
// last segment. With count 2, points 0, 1 and 2 give the segments 0-1 and 1-2.
void DrawWindowPolyline(AppWindow* window, const POINT* points, int32_t count) {
  if (!HasSurface(window) || !points || count < 1) return;
  if (DrawsThroughFacade(window)) {
    for (int32_t i = 0; i < count; ++i)
      window->surface->Line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, PenWidth(window),
                            window->pen_colour);
    return;
  }
  HDC dc = window->surface->GetDC();
  if (!dc) return;
  HGDIOBJ pen = window->pen ? SelectObject(dc, window->pen) : nullptr;
  SetBkMode(dc, window->bk_mode);
  SetROP2(dc, window->rop2);
  SetBkColor(dc, window->background_colour);
  // The box starts inside out so that the first point sets all four edges; this relies on
  // coordinates staying between -0x7FFF and 0x7FFF.
  RECT box{0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF};
  for (int32_t i = 0; i <= count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  AddUpdateRect(window, &box);
  Polyline(dc, points, count + 1);
  if (window->pen) SelectObject(dc, pen);
  window->surface->ReleaseDC(dc);
}

int32_t DrawWindowTextA(AppWindow* window, uintptr_t font, RECT* rect, const char* text, uint32_t colour,
                        uint32_t flags) {
  return DrawWindowText(window, font, rect, text, colour, flags);
}

int32_t DrawWindowTextW(AppWindow* window, uintptr_t font, RECT* rect, const char16_t* text, uint32_t colour,
                        uint32_t flags) {
  return DrawWindowText(window, font, rect, text, colour, flags);
}

void SetWindowSurfaceClip(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The surface wants a size, so right and bottom are exclusive here: 10 to 30 clips 20 pixels.
  if (HasSurface(window)) window->surface->SetClipRect(left, top, right - left, bottom - top);
}

int32_t CopyWindowRect(AppWindow* window, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  return HasSurface(window) ? window->surface->CopyRect(dx, dy, sx, sy, w, h) : 0;
}

// The caller must hand the DC back through ReleaseWindowSurfaceDC, and must record for itself
// whatever it draws there.
HDC GetWindowSurfaceDC(AppWindow* window) { return HasSurface(window) ? window->surface->GetDC() : nullptr; }

void ReleaseWindowSurfaceDC(AppWindow* window, HDC dc) {
  if (HasSurface(window)) window->surface->ReleaseDC(dc);
}

// Wraps the screen DC in a temporary surface and blits from it. The client origin is mapped to
// screen coordinates first, so a client area at (200, 150) reads from there and lands at (0, 0) of
// the window surface.
int32_t CaptureScreenUnderWindow(AppWindow* window) {
  if (!HasSurface(window)) return 0;
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  cSurfaceHandle* temporary = NewSurface();
  if (temporary && temporary->CreateOnWindow(screen)) {
    POINT origin{0, 0};
    ClientToScreen(window->window, &origin);
    temporary->Blit(window->surface, 0, 0, origin.x, origin.y, window->surface->GetWidth(),
                    window->surface->GetHeight(), 0, 0, 0, 0);
  }
  // The temporary surface was created on the screen DC, so it goes before that DC is released.
  DeleteSurface(temporary);
  return ReleaseDC(nullptr, screen);
}

void FillWindowSurfaceRect(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           uint32_t colour) {
  if (!HasSurface(window)) return;
  // Up to 8 bits the low byte of the colour is used as the pixel value, so callers must pass an
  // index there, not a colour.
  if (window->surface->GetDepth() > 8) {
    window->surface->FillRectColor(left, top, right - left, bottom - top, colour);
  } else {
    window->surface->FillRect(left, top, right - left, bottom - top, colour & 0xFF);
  }
}

}  // namespace korvex
