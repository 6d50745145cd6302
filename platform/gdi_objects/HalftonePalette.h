// The halftone palette: a general-purpose 256-colour palette for showing
// images of any colours on screens of 8 bits or less.
#pragma once

#include "platform/base/Types.h"

namespace platform {

// 256 entries: the 20 static colours at 0-9 and 246-255, a 6 x 6 x 6 colour
// cube (levels 0, 0x33, ..., 0xFF; entry 10 + 36 r + 6 g + b) at 10-225 and
// 20 greys between the cube's at 226-245. Flags 0. The DC is not read (it
// may be null). Delete it with DeleteObject.
HPALETTE CreateHalftonePalette(HDC dc);

}  // namespace platform
