// The 32-bit run-length keyed blit against SDL2's colour-key blit with its
// own run-length acceleration: on pictures whose fourth bytes are 0 both
// give the same bytes, rectangles cutting inside runs included.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "RasterPicture.h"

namespace {

// Encodes a random picture into a run-length block, draws a rectangle of it, and lets SDL draw the
// same rectangle from the plain pixels onto a copy of the destination. The surfaces made by Wrap
// borrow the picture's memory, so a picture has to outlive its surface.
SDL_Surface* Wrap(RasterPicture& p) {
  SurfaceState* s = p.state();
  return SDL_CreateRGBSurfaceFrom(s->row0, s->width, s->height, 32, s->pitch, 0xFF0000, 0xFF00, 0xFF, 0);
}

TEST(SdlRleOracleTest, RunLengthKeyedBlitGivesTheSameBytesAsSdlRle) {
  std::mt19937 rng(71);
  const uint32_t key = 0x00FF00FF;
  for (int32_t round = 0; round < 40; ++round) {
    const int32_t w = 1 + int32_t(rng() % 300), h = 1 + int32_t(rng() % 6);
    RasterPicture src(w, h, 32, false), dst(w + 3, h + 2, 32, false);
    dst.FillRandom(rng, true);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w;) {  // runs of key and of colours
        const uint32_t v = rng() % 2 ? key : uint32_t(rng()) & 0xFFFFFF;
        for (int32_t n = 1 + int32_t(rng() % 20); n > 0 && x < w; --n, ++x) std::memcpy(src.pixel(x, y), &v, 4);
      }
    const RasterRow& row = RasterRowOf(4);
    uint32_t header[3];
    // The encoder is given a stride of w * 4, so the rows are first packed together without their
    // guard bytes.
    std::vector<uint8_t> plain(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y) std::memcpy(&plain[size_t(y) * w * 4], src.pixel(0, y), size_t(w) * 4);
    row.RleSize(header, plain.data(), w, h, w * 4, key);
    // RleSize reports the block's size in header[0]. The 12 header bytes must be in place before
    // RleCompress fills in the rest.
    std::vector<uint8_t> block(header[0]);
    std::memcpy(block.data(), header, 12);
    row.RleCompress(block.data(), plain.data(), w, h, w * 4, key);
    // Keeps the picture's size and depth but points row0 at the block, which must stay alive
    // during the blit.
    SurfaceState encoded = *src.state();
    encoded.row0 = block.data();
    encoded.transparentNative = key;

    const int32_t sx = int32_t(rng() % w), sy = int32_t(rng() % h);
    // At least one pixel each way, and never past the picture's edge.
    const int32_t cw = 1 + int32_t(rng() % (w - sx)), ch = 1 + int32_t(rng() % (h - sy));
    const int32_t dx = int32_t(rng() % 4), dy = int32_t(rng() % 3);
    RasterPicture oracle = dst;
    RleRasterRowOf(4).BlitTransparent(dst.state(), dx, dy, &encoded, sx, sy, cw, ch);

    SDL_Surface* s = Wrap(src);
    SDL_Surface* d = Wrap(oracle);
    ASSERT_TRUE(s && d) << SDL_GetError();
    SDL_SetColorKey(s, SDL_TRUE, key);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    // Has to be set before the blit to have SDL draw from its own encoding.
    SDL_SetSurfaceRLE(s, 1);
    SDL_Rect from{sx, sy, cw, ch}, to{dx, dy, cw, ch};
    ASSERT_EQ(SDL_BlitSurface(s, &from, d, &to), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    ASSERT_EQ(dst.bytes(), oracle.bytes()) << "round " << round;
  }
}

}  // namespace
