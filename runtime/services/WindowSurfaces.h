// Window surfaces: the host's surface handle a window draws into, installed,
// read back and released. Handles installed here stay the host's.
#pragma once

#include <cstdint>

class cSurfaceHandle;
struct AppWindow;

namespace korvex {

// Export 32: 1, or 0 for a null window, a null handle or one without an
// implementation.
int32_t SetWindowSurface(AppWindow* window, cSurfaceHandle* handle);
// Export 34: which 0 the window surface, 1 the background surface, else null.
cSurfaceHandle* GetWindowSurface(AppWindow* window, int32_t which);
// Export 33: forgets the surface, deletes the background and the sprites; a
// window released so takes no sprites until its pool is made again.
void ReleaseWindowSurface(AppWindow* window);
// Exports 831, 832: the driver hooks of the window surface.
void CallWindowSurfaceHook75(AppWindow* window);
void CallWindowSurfaceHook81(AppWindow* window);

}  // namespace korvex
