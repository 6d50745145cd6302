// Packed device-independent bitmaps: header, row and image sizes, and the
// header check every reader runs before it allocates anything.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

// Exports 489, 492, 490, 488.
// Up to 8 bits: 40 + 4 * 2^bits; 16: 52 (with masks); others: 40.
uint32_t GetDIBHeaderSize(int32_t bits);
// ((width * bits + 31) >> 3) & ~3, 15 bits counted as 16.
uint32_t GetDIBRowBytes(int32_t width, int32_t bits);
uint32_t GetDIBSize(int32_t width, int32_t height, int32_t bits);
// The bits right after the header and its colour table or masks.
uint8_t* GetDIBBits(platform::BITMAPINFO* info);

namespace dib_layout {

// Where the parts of a packed DIB lie, from its header.
struct Layout {
  int32_t bits = 0;          // bits per pixel as stored
  uint32_t colours = 0;      // colour table entries (biClrUsed, or 2^bits when 0), up to 8 bits
  int64_t tableBytes = 0;    // colour table or masks
  int64_t rowBytes = 0;
  int64_t rows = 0;          // |height|
  int64_t packedBytes = 0;   // 40 + tableBytes + rowBytes * rows
};

enum class Verdict { kOk, kUnsupported, kBad };

// Checks a header: size 40, one plane, width above 0, height not 0 (from a
// file, above 0), 1, 4, 8, 16, 24 or 32 bits, BI_RGB or (16 and 32 bits)
// BI_BITFIELDS, biClrUsed at most 2^bits, a packed size under the block cap.
// kUnsupported: compressed, or 2, 3, 5, 6 or 7 bits.
Verdict Describe(const platform::BITMAPINFOHEADER& header, bool from_file, Layout* out);

}  // namespace dib_layout
