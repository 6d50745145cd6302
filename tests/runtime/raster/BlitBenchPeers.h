#pragma once
// The peers the blit benchmark measures against, each behind a plain C++
// interface so their headers stay apart.
#include <cstdint>

// 32-bit pictures of w x h pixels, rows of 4 * w bytes.
struct BenchPicture {
  uint32_t* pixels;
  int32_t w, h;
};

void SdlKeyedBlit(const BenchPicture& src, const BenchPicture& dst, uint32_t key, int repeats);
void AllegroMaskedBlit(const BenchPicture& src, const BenchPicture& dst, int repeats);  // key: magenta
void PixmanOverWithMask(const BenchPicture& src, const uint8_t* alpha, const BenchPicture& dst, int repeats);
// With SDL's own run-length acceleration (encoded once, before the repeats).
void SdlRleKeyedBlit(const BenchPicture& src, const BenchPicture& dst, uint32_t key, int repeats);
// 32-bit x8r8g8b8 into 16-bit r5g6b5 rows of 2 * w bytes.
void SdlConvert32To16(const BenchPicture& src, uint16_t* dst, int repeats);
// Nearest-pixel stretch of the whole source onto the whole destination.
void SdlSoftStretch(const BenchPicture& src, const BenchPicture& dst, int repeats);
void AllegroStretchBlit(const BenchPicture& src, const BenchPicture& dst, int repeats);
// The source turned by degrees (counter-clockwise) about the destination's centre.
void AllegroRotateSprite(const BenchPicture& src, const BenchPicture& dst, double degrees, int repeats);
// pixman SRC with a transform: the whole source scaled onto the destination,
// or turned about the centres; bilinear or nearest filter.
void PixmanScale(const BenchPicture& src, const BenchPicture& dst, bool bilinear, int repeats);
void PixmanRotate(const BenchPicture& src, const BenchPicture& dst, double degrees, bool bilinear, int repeats);
// 8- and 16-bit pictures (rows of w * depth / 8 bytes): keyed blits (RLE when
// asked; 8 bits index key, 16 bits r5g6b5) and a blend with constant alpha.
void SdlKeyedBlitAt(void* src, void* dst, int w, int h, int depth, uint32_t key, bool rle, int repeats);
void SdlBlendAt(void* src, void* dst, int w, int h, int depth, uint8_t alpha, int repeats);
// Allegro's mask: index 0 at 8 bits, 0xF81F at 16.
void AllegroMaskedBlitAt(const void* src, void* dst, int w, int h, int depth, int repeats);
