// Update rectangles: the areas of a window surface changed since the last
// refresh, kept per window of kind 1, merged by union (default) or by
// containment (kind flag 0x10). A full list grows its first rectangle.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

struct AppWindow;

inline constexpr int32_t kUpdateRectCapacity = 513;

struct UpdateRectList {
  int32_t count;
  platform::RECT rects[kUpdateRectCapacity];  // surface coordinates, right and bottom exclusive
};
static_assert(sizeof(UpdateRectList) == 4 + 16 * kUpdateRectCapacity);

namespace korvex {

// Export 50: null rectangle = the whole area. Nothing for driver-surface
// contexts or windows without a list.
void AddUpdateRect(AppWindow* window, const platform::RECT* rect);
// Export 51.
void AddUpdateRectXY(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Export 49.
void ClearUpdateRects(AppWindow* window);
// Export 52: the list block, or null.
UpdateRectList* GetUpdateRectList(AppWindow* window);

}  // namespace korvex
