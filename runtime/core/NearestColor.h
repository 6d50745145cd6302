// Nearest-colour search over palette entries: the squared distance over
// red, green and blue; an exact match ends the walk; otherwise the last entry
// of the smallest distance wins. Over 256 entries, index 0 stands for black
// only: black gives 0 at once and every other colour skips entry 0.
#pragma once
#include <cstdint>

#include "platform/base/Types.h"

namespace korvex {

// The production search (SSE2, which every x86-64 has).
int32_t NearestColorIndex(const platform::PALETTEENTRY* entries, int32_t count, uint32_t colour);
// The plain walk the packed one must agree with.
int32_t NearestColorIndexPlain(const platform::PALETTEENTRY* entries, int32_t count, uint32_t colour);

}  // namespace korvex
