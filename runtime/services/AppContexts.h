// Application contexts: made and freed by the host, one list of them per
// thread, a display mode with its back buffer, and the display object used
// for vertical-blank waits.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/AppContext.h"

namespace korvex {

// Export 2: null when the record cannot be had.
AppContext* CreateAppContext(platform::HINSTANCE instance, platform::HPALETTE palette);
// Export 4: nothing for null or while state bit 0 is set.
void FreeAppContext(AppContext* context);
// Export 3: the new mode word; 0 for a null context.
uint32_t SetAppDisplayMode(AppContext* context, uint32_t request);

// Replaces the back buffer with one for the mode word's depth; the context
// keeps none when it cannot be made.
void CreateBackBuffer(AppContext* context);
// 1 when the context holds the fourth display interface afterwards.
int32_t AttachDirectDraw(AppContext* context);
void ReleaseDirectDraw(AppContext* context);

}  // namespace korvex
