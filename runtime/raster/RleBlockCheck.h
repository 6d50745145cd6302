// Checks a run-length block that enters from outside before anything draws
// it (drawing trusts the block).
#pragma once

#include <cstddef>
#include <cstdint>

// True when block (size bytes) is a well-formed block of an image of w x h
// pixels of b bytes: the size field within size, line offsets in range and
// contiguous, each line's pairs summing to exactly w, and the pixel bytes
// matching the opaque counts.
bool RleBlockValid(const uint8_t* block, size_t size, int32_t w, int32_t h, int32_t b);
