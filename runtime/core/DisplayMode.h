// Display mode numbers and their pixel depths.
#pragma once
#include <cstdint>

namespace korvex {

// 0 asks for the default mode; 1: 1 bit, 2 and 5: 4 bits, 3: 8 bits with a
// palette, 4: 24 bits, 6: 5:5:5, 7: 5:6:5, 8: 32 bits.
using DisplayMode = uint16_t;

// Bits per pixel of a mode; 0 for mode 0 and numbers above 8.
int32_t ModeToDepth(int32_t mode);
// The mode for a pixel depth 0..32 (<= 8: 3, 9-15: 6, 16: 7, 17-24: 4,
// 25-32: 8); 0 outside that range.
int32_t DepthToMode(int32_t depth);

}  // namespace korvex
