// The facade's window-DC surfaces.

#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/DCSurface.h"
#include "runtime/surface/ErrorSurface.h"
#include "runtime/surface/LibraryGlobals.h"
#include "runtime/surface/SurfaceHandle.h"

cSurfaceImplementation* cSurfaceHandle::CreateOnWindow(platform::HDC dc) {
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
