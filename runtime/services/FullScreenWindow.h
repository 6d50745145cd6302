// The one window of the process that is in full screen: entered and left
// through its window surface.
#pragma once

#include <cstdint>

struct AppWindow;

namespace korvex {

// Export 53: the depth when the window's surface entered full screen; 0 when
// another window is in full screen, the window has no handle or surface, or
// the surface refused.
int32_t EnterFullScreenWindow(AppWindow* window, int32_t width, int32_t height, int32_t depth);
// Export 54: 1 when the remembered window's surface restored the display
// mode; the window is forgotten in any case.
int32_t LeaveFullScreenWindow();
// The window in full screen, or null.
AppWindow* FullScreenWindow();
// A record that goes is forgotten when it is the one in full screen.
void ForgetFullScreenWindow(const AppWindow* window);

}  // namespace korvex
