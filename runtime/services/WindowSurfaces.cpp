/*
 * Binds a drawing surface to a window and takes it off again, keeping the handle, its
 * implementation pointer, the area size and the surface flags in step. The main surface is only
 * borrowed and is not deleted here, whereas the background surface is deleted when it no longer
 * fits or when the window lets go. Painting and drawing code tests these fields, so they must
 * change together.
 */
#include "runtime/services/WindowSurfaces.h"

#include "runtime/services/AppWindow.h"
#include "runtime/services/SpritePool.h"
#include "runtime/services/WindowGdi.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace korvex {

int32_t SetWindowSurface(AppWindow* window, cSurfaceHandle* handle) {
  if (!window || !handle || !handle->implementation) return 0;
  window->area_width = handle->GetWidth();
  window->area_height = handle->GetHeight();
  window->kind_flags |= kKindSurface;
  window->second_dc = nullptr;
  // Nonzero makes the erase and paint handlers draw from the surface instead of the background
  // brush.
  window->surface_flag = -1;
  // A background is kept only if width, height and depth all match the new surface: one of 640 by
  // 480 at 8 bits is deleted when a 16-bit surface of the same size arrives.
  if (window->background && (window->background->GetWidth() != handle->GetWidth() ||
                             window->background->GetHeight() != handle->GetHeight() ||
                             window->background->GetDepth() != handle->GetDepth())) {
    DeleteSurface(window->background);
    window->background = nullptr;
    window->background_implementation = nullptr;
  }
  cSurfaceHandle* previous = window->surface;
  window->surface = handle;
  window->surface_implementation = handle->implementation;
  // Runs after the window's fields point to the new surface; the previous handle, saved above, is
  // reported last.
  handle->AttachWindow(window->window);
  handle->CallDriverHook75();
  if (previous) handle->NotifyAttach(0, previous);
  return 1;
}

cSurfaceHandle* GetWindowSurface(AppWindow* window, int32_t which) {
  if (!window) return nullptr;
  if (which == 0) return window->surface;
  if (which == 1) return window->background;
  return nullptr;
}

void ReleaseWindowSurface(AppWindow* window) {
  if (!window) return;
  // Just forgotten, not deleted: freeing the main surface is left to its owner.
  window->surface = nullptr;
  window->surface_implementation = nullptr;
  DeleteSurface(window->background);
  window->background = nullptr;
  window->background_implementation = nullptr;
  if (window->sprite_pool) {
    // The sprites go first, while the pool still exists.
    DeleteAllSprites(window);
    FreeSpritePool(window->sprite_pool);
    window->sprite_pool = nullptr;
  }
  if (window->second_dc) {
    // The saved palette returns to the DC before the pointer to that DC is dropped below.
    window_gdi::SelectDCPalette(window->second_dc, window->second_dc_palette);
    window->second_dc_palette = nullptr;
  }
  window->kind_flags &= static_cast<uint16_t>(~kKindSurface);
  window->second_dc = nullptr;
  window->surface_flag = 0;
}

void CallWindowSurfaceHook75(AppWindow* window) {
  if (window && window->surface) window->surface->CallDriverHook75();
}

void CallWindowSurfaceHook81(AppWindow* window) {
  if (window && window->surface_implementation) window->surface_implementation->DriverHook81();
}

}  // namespace korvex
