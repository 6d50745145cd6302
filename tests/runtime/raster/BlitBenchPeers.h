#pragma once
// The peers the blit benchmark measures against, each behind a plain C++
// interface so their headers stay apart. Every function prepares the peer's
// objects (surfaces, bitmaps, images, encodings) at once and returns the work
// of one call, which owns them: only that work is timed.
#include <cstdint>

#include "BenchTiming.h"

// 32-bit pictures of w x h pixels, rows of 4 * w bytes, native 0x00RRGGBB.
struct BenchPicture {
  uint32_t* pixels;
  int32_t w, h;
};

// Colour-key blit of the whole source onto the destination; with rle, SDL's
// own run-length acceleration (encoded here, before the timing).
bench::Work SdlKeyedBlit(const BenchPicture& src, const BenchPicture& dst, uint32_t key, bool rle);
// masked_blit on bitmaps copied from the pictures; the key is magenta.
bench::Work AllegroMaskedBlit(const BenchPicture& src, const BenchPicture& dst);
// OVER with an a8 mask, and OVER with a solid mask of one alpha (0-255).
bench::Work PixmanOverWithMask(const BenchPicture& src, const uint8_t* alpha, const BenchPicture& dst);
bench::Work PixmanOverSolid(const BenchPicture& src, uint8_t alpha, const BenchPicture& dst);
// 32-bit x8r8g8b8 into 16-bit r5g6b5 rows of 2 * w bytes.
bench::Work SdlConvert32To16(const BenchPicture& src, uint16_t* dst);
// Nearest-pixel stretch of the whole source onto the whole destination.
bench::Work SdlSoftStretch(const BenchPicture& src, const BenchPicture& dst);
bench::Work AllegroStretchBlit(const BenchPicture& src, const BenchPicture& dst);
// The source turned by degrees (counter-clockwise) about the destination's
// centre onto a destination cleared to 0 (as our Rotate fills the corners).
bench::Work AllegroRotateSprite(const BenchPicture& src, const BenchPicture& dst, double degrees);
// pixman SRC with a transform: the whole source scaled onto the destination,
// or turned about the centres; bilinear or nearest filter.
bench::Work PixmanScale(const BenchPicture& src, const BenchPicture& dst, bool bilinear);
bench::Work PixmanRotate(const BenchPicture& src, const BenchPicture& dst, double degrees, bool bilinear);
// 8- and 16-bit pictures (rows of w * depth / 8 bytes): keyed blits (8 bits:
// an index key, 16 bits: r5g6b5) and a blend with one alpha for the whole source.
bench::Work SdlKeyedBlitAt(void* src, void* dst, int w, int h, int depth, uint32_t key, bool rle);
bench::Work SdlBlendAt(void* src, void* dst, int w, int h, int depth, uint8_t alpha);
// Allegro's mask: index 0 at 8 bits, 0xF81F at 16.
bench::Work AllegroMaskedBlitAt(const void* src, const void* dst, int w, int h, int depth);
