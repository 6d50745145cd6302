// The 32-bit keyed blit against SDL2's colour-key blit: on pictures whose
// fourth bytes are 0 both give the same bytes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <random>

#include "RasterPicture.h"

namespace {

SDL_Surface* Wrap(RasterPicture& p) {
  SurfaceState* s = p.state();
  // SDL wants the top row and a positive pitch: only top-down pictures are wrapped.
  return SDL_CreateRGBSurfaceFrom(s->row0, s->width, s->height, 32, s->pitch, 0xFF0000, 0xFF00, 0xFF, 0);
}

TEST(SdlOracleTest, KeyedBlitGivesTheSameBytesAsSdl) {
  std::mt19937 rng(7);
  for (int32_t width = 1; width <= 67; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    RasterPicture src(width, 5, 32, false), dst(width + 3, 6, 32, false);
    src.FillRandom(rng, true);
    dst.FillRandom(rng, true);
    const uint32_t key = kPictureColours[rng() % std::size(kPictureColours)];
    src.state()->transparentNative = key;
    RasterPicture oracle = dst;

    const int32_t dx = int32_t(rng() % 4), dy = int32_t(rng() % 2), h = 1 + int32_t(rng() % 5);
    src.state()->rasterRow->BlitTransparent(dst.state(), dx, dy, src.state(), 0, 0, width, h);

    SDL_Surface* s = Wrap(src);
    SDL_Surface* d = Wrap(oracle);
    ASSERT_TRUE(s && d) << SDL_GetError();
    SDL_SetColorKey(s, SDL_TRUE, key);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_Rect from{0, 0, width, h}, to{dx, dy, width, h};
    ASSERT_EQ(SDL_BlitSurface(s, &from, d, &to), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    EXPECT_EQ(dst.bytes(), oracle.bytes());
  }
}

}  // namespace
