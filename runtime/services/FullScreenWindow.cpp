/*
 * Keeps a single pointer to the window in full screen and lets that window's surface do the
 * display switching. Entering sets the pointer only after the surface agrees, and a set pointer
 * blocks further entry until leaving or forgetting clears it.
 */
#include "runtime/services/FullScreenWindow.h"

#include "runtime/services/AppWindow.h"
#include "runtime/surface/SurfaceHandle.h"

namespace korvex {
namespace {
// Process-wide and unguarded: the host enters and leaves from one thread.
AppWindow* g_full_screen = nullptr;

bool CanSwitch(const AppWindow* window) { return window && window->window && window->surface; }
}  // namespace

int32_t EnterFullScreenWindow(AppWindow* window, int32_t width, int32_t height, int32_t depth) {
  if (g_full_screen || !CanSwitch(window)) return 0;
  if (!window->surface->EnterFullScreen(reinterpret_cast<uintptr_t>(window->window), uintptr_t(width),
                                        uintptr_t(height), uintptr_t(depth)))
    return 0;
  g_full_screen = window;
  return depth;
}

int32_t LeaveFullScreenWindow() {
  AppWindow* window = g_full_screen;
  // Cleared before the check, so a window that has lost its handle or surface still frees the
  // place for the next entry.
  g_full_screen = nullptr;
  if (!CanSwitch(window)) return 0;
  window->surface->RestoreDisplayMode(reinterpret_cast<uintptr_t>(window->window));
  return 1;
}

AppWindow* FullScreenWindow() { return g_full_screen; }

void ForgetFullScreenWindow(const AppWindow* window) {
  if (window && window == g_full_screen) g_full_screen = nullptr;
}

}  // namespace korvex
