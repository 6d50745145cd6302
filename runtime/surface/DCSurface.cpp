/*
 * Wraps a GDI device context so that it can be the source or target of surface copies. The
 * factories obtain or borrow the DC and record in ownsDC whether it must be released, which SetDC
 * and the destructor then obey. A copy first asks what the destination is: a window-DC surface is
 * written directly through GDI, while any other kind is handed this DC and pulls the pixels
 * itself. SetDeviceOrigin both stores the origin and sets it on the DC, so that copies between DCs
 * can add it back.
 */
#include "runtime/surface/DCSurface.h"

#include <new>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Window.h"

namespace {

constexpr int32_t kNoClip = 0x7FFF;

}  // namespace

// GDI subtracts a DC's window origin from logical coordinates, so adding the origin here cancels
// that shift. With an origin of 10, 20 the packed value is 0x0014000A, and the point 3, 4 becomes
// 13, 24, which GDI maps back to 3, 4. The DC comes from the destination's GetDC, so each call
// needs a matching ReleaseDC on that surface.
WindowDCTarget WindowDCTargetOf(cSurfaceImplementation* dest, int32_t dx, int32_t dy) {
  WindowDCTarget t{dest->GetDC(), dx, dy};
  if (dest->HasDeviceOrigin()) {
    const uint32_t origin = uint32_t(dest->GetDeviceOrigin());
    t.dx += int32_t(origin & 0xFFFF);
    t.dy += int32_t(origin >> 16);
  }
  return t;
}

cDCSurface* NewDCSurface(platform::HDC dc) {
  // A null argument selects the screen DC, which is obtained here and so must be released here if
  // the object cannot be allocated. A DC given by the caller is left alone on that path.
  platform::HDC used = dc ? dc : platform::GetDC(nullptr);
  if (!used) return nullptr;
  auto* made = new (std::nothrow) cDCSurface;
  if (!made) {
    if (!dc) platform::ReleaseDC(nullptr, used);
    return nullptr;
  }
  made->dc = used;
  made->ownsDC = dc ? 0 : 1;
  return made;
}

cDCSurface* NewWindowDCSurface(platform::HWND window, int32_t whole_window) {
  platform::HDC dc = whole_window ? platform::GetWindowDC(window) : platform::GetDC(window);
  if (!dc) return nullptr;
  auto* made = new (std::nothrow) cDCSurface;
  if (!made) {
    platform::ReleaseDC(window, dc);
    return nullptr;
  }
  made->dc = dc;
  // ReleaseDC needs the same window that the DC was obtained for, so it is kept beside the DC for
  // the destructor.
  made->window = window;
  made->ownsDC = 1;
  return made;
}

cDCSurface::~cDCSurface() {
  if (ownsDC && dc) platform::ReleaseDC(window, dc);
}

// Clearing ownsDC leaves the release of the new DC to its owner. window keeps its old value, which
// does no harm because it is used only when ownsDC is set.
void cDCSurface::SetDC(platform::HDC new_dc) {
  if (ownsDC && dc) platform::ReleaseDC(window, dc);
  dc = new_dc;
  ownsDC = 0;
}

cSurfaceImplementation* cDCSurface::Create(int32_t, int32_t) { return nullptr; }
int32_t cDCSurface::SetDepthAndPalette(int32_t) { return 1; }
int32_t cDCSurface::GetType() { return 2; }

void cDCSurface::SetDeviceOrigin(int32_t x, int32_t y) {
  originX = x;
  originY = y;
  if (dc) platform::SetWindowOrgEx(dc, x, y, nullptr);
}

int32_t cDCSurface::GetDeviceOrigin() { return PackDeviceOrigin(originX, originY); }
int32_t cDCSurface::HasDeviceOrigin() { return 1; }
int32_t cDCSurface::IsWindowDC() { return 1; }
platform::HDC cDCSurface::GetDC() { return dc; }
void cDCSurface::ReleaseDC(platform::HDC) {}

void cDCSurface::GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  platform::RECT box{0, 0, 0, 0};
  // A null DC is treated as an error region without calling GDI, so it reports the same rectangle
  // as a DC with no clip. Otherwise edges become sizes: a box from 10 to 50 gives x 10 and w 40.
  // Output pointers may be null.
  const int32_t kind = dc ? platform::GetClipBox(dc, &box) : platform::ERROR_REGION;
  const bool region = kind == platform::SIMPLEREGION || kind == platform::COMPLEXREGION;
  if (x) *x = region ? box.left : 0;
  if (y) *y = region ? box.top : 0;
  if (w) *w = region ? box.right - box.left : kNoClip;
  if (h) *h = region ? box.bottom - box.top : kNoClip;
}

void cDCSurface::SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // GDI takes edges rather than sizes, and the right and bottom edges are excluded: x 10 with w 40
  // passes 50. The sums are made in 64 bits because signed 32-bit overflow is undefined.
  if (dc) platform::IntersectClipRect(dc, x, y, int32_t(int64_t{x} + w), int32_t(int64_t{y} + h));
}

void cDCSurface::ResetClipRect() {}

// GDI takes the value as a COLORREF, so this and SetPixelColor do the same thing, with no
// conversion through a depth or palette.
void cDCSurface::SetPixel(int32_t x, int32_t y, uint32_t value) {
  if (dc) platform::SetPixel(dc, x, y, value);
}

void cDCSurface::SetPixelColor(int32_t x, int32_t y, uint32_t colour) {
  if (dc) platform::SetPixel(dc, x, y, colour);
}

int32_t cDCSurface::GetPixel(int32_t, int32_t, uint32_t*) { return 0; }
int32_t cDCSurface::GetPixelColor(int32_t, int32_t, uint32_t*) { return 0; }

int32_t cDCSurface::BlitFromDC(platform::HDC source, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                               int32_t h, uintptr_t, uintptr_t, uintptr_t) {
  if (!dc || !source) return 0;
  return platform::BitBlt(dc, dx, dy, w, h, source, sx, sy, platform::SRCCOPY);
}

int32_t cDCSurface::Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                         int32_t h, int32_t mode, int32_t effect, uintptr_t parameter, uint32_t) {
  if (!dest) return 0;
  if (!dest->IsWindowDC()) {
    if (!dc) return 0;
    // The destination knows its own storage, so it does the copy with this DC as its source; mode,
    // effect and parameter go along for it to interpret.
    return dest->BlitFromDC(dc, dx, dy, sx, sy, w, h, uintptr_t(mode), uintptr_t(effect), parameter);
  }
  const WindowDCTarget t = WindowDCTargetOf(dest, dx, dy);
  int32_t result = 0;
  // The source point is moved by this surface's origin for the same reason as the target point:
  // both DCs subtract their window origin.
  if (t.dc && dc) result = platform::BitBlt(t.dc, t.dx, t.dy, w, h, dc, sx + originX, sy + originY, platform::SRCCOPY);
  // Runs even when the copy was skipped, to balance the GetDC made inside WindowDCTargetOf; a
  // destination may count its uses.
  dest->ReleaseDC(t.dc);
  return result;
}

int32_t cDCSurface::BlitWithCallback(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, BlitCallback, uintptr_t) {
  return 0;
}

int32_t cDCSurface::StretchFromDC(platform::HDC source, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                  int32_t sy, int32_t sw, int32_t sh, uintptr_t, uintptr_t, uintptr_t) {
  if (!dc || !source) return 0;
  return platform::StretchBlt(dc, dx, dy, dw, dh, source, sx, sy, sw, sh, platform::SRCCOPY);
}

int32_t cDCSurface::Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                            int32_t sx, int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c,
                            uint32_t) {
  if (!dest) return 0;
  // The same choice as in Blit, with separate source and target sizes. Only the points are moved
  // by the origins; widths and heights are unaffected by them.
  if (!dest->IsWindowDC()) {
    if (!dc) return 0;
    return dest->StretchFromDC(dc, dx, dy, dw, dh, sx, sy, sw, sh, a, b, c);
  }
  const WindowDCTarget t = WindowDCTargetOf(dest, dx, dy);
  int32_t result = 0;
  if (t.dc && dc)
    result = platform::StretchBlt(t.dc, t.dx, t.dy, dw, dh, dc, sx + originX, sy + originY, sw, sh, platform::SRCCOPY);
  dest->ReleaseDC(t.dc);
  return result;
}

int32_t cDCSurface::MirrorX(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cDCSurface::MirrorY(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cDCSurface::FillRect(int32_t, int32_t, int32_t, int32_t, uint32_t) { return 0; }
int32_t cDCSurface::FillRectColor(int32_t, int32_t, int32_t, int32_t, uint32_t) { return 0; }
int32_t cDCSurface::TextOutW(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cDCSurface::TextOutA(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cDCSurface::DrawTextW(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cDCSurface::DrawTextA(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cDCSurface::ReplaceIndex(uint32_t, uint32_t) { return 0; }
int32_t cDCSurface::SetPaletteEntries(const platform::LOGPALETTE*, int32_t) { return 0; }
int32_t cDCSurface::GetLogPalette(platform::LOGPALETTE*) { return 0; }
int32_t cDCSurface::DriverHook101(uintptr_t, uintptr_t, uintptr_t, uintptr_t) { return 0; }
