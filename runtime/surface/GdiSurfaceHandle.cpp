// The facade's window-DC surfaces and the clip regions of DCs drawn on surfaces.

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/DCSurface.h"
#include "runtime/surface/ErrorSurface.h"
#include "runtime/surface/LibraryGlobals.h"
#include "runtime/surface/SurfaceHandle.h"

cSurfaceImplementation* cSurfaceHandle::CreateOnWindow(platform::HDC dc) {
  // The old implementation is let go before the attempt, so a failure does not bring it back;
  // lastError then holds the reason.
  ReleaseImplementation();
  lastError = 0;
  cDCSurface* made = NewDCSurface(dc);
  if (!made) {
    lastError = korvex::ErrNoMemory;
    return nullptr;
  }
  implementation = made;
  return made;
}

cSurfaceImplementation* cSurfaceHandle::CreateOnWindowEx(platform::HWND window, int32_t whole_window) {
  ReleaseImplementation();
  lastError = 0;
  cDCSurface* made = NewWindowDCSurface(window, whole_window);
  if (!made) {
    lastError = korvex::ErrNoMemory;
    return nullptr;
  }
  implementation = made;
  return made;
}

platform::HRGN cSurfaceHandle::CreateClipRegion(platform::HDC dc) {
  // GetClipRgn copies into a region that already exists, hence the empty one. It answers 1 only
  // when the DC has a clip region; otherwise null is returned, which SelectClipRegion later takes
  // as no clipping.
  platform::HRGN saved = platform::CreateRectRgn(0, 0, 0, 0);
  if (saved && platform::GetClipRgn(dc, saved) != 1) {
    platform::DeleteObject(saved);
    saved = nullptr;
  }
  int32_t x, y, w, h;
  GetClipRect(&x, &y, &w, &h);
  const auto end = [](int32_t from, int32_t size) {
    return int32_t(std::clamp<int64_t>(int64_t{from} + size, INT32_MIN, INT32_MAX));
  };
  // Intersecting can only narrow the clipping that the DC already has.
  platform::IntersectClipRect(dc, x, y, end(x, w), end(y, h));
  return saved;
}

void SelectClipRegion(platform::HDC dc, platform::HRGN region) {
  // GDI keeps a copy of the region, so the saved one can be deleted; the caller must not use it
  // again.
  platform::SelectClipRgn(dc, region);
  if (region) platform::DeleteObject(region);
}
