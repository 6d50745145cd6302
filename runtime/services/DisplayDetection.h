// The display mode the screen suggests, read once at process attach.
#pragma once

#include <cstdint>

namespace korvex {

// Mode from the screen's depth: <= 4 bits 2, <= 8 3, 9-15 6, 16 7 (6 when
// the screen turns out to keep 5:5:5), 17-24 4, above 8. 8 without a screen DC.
int32_t DetectScreenMode();
// The depth-to-mode rule alone (depth as BITSPIXEL x PLANES).
int32_t ScreenDepthToMode(int32_t depth);

}  // namespace korvex
