#include "BlitBenchPeers.h"

#include <SDL.h>
#include <pixman.h>

void SdlKeyedBlit(const BenchPicture& src, const BenchPicture& dst, uint32_t key, int repeats) {
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(src.pixels, src.w, src.h, 32, src.w * 4, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_Surface* d = SDL_CreateRGBSurfaceFrom(dst.pixels, dst.w, dst.h, 32, dst.w * 4, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_SetColorKey(s, SDL_TRUE, key);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  for (int i = 0; i < repeats; ++i) SDL_BlitSurface(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

void SdlRleKeyedBlit(const BenchPicture& src, const BenchPicture& dst, uint32_t key, int repeats) {
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(src.pixels, src.w, src.h, 32, src.w * 4, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_Surface* d = SDL_CreateRGBSurfaceFrom(dst.pixels, dst.w, dst.h, 32, dst.w * 4, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_SetColorKey(s, SDL_TRUE, key);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  SDL_SetSurfaceRLE(s, 1);
  SDL_BlitSurface(s, nullptr, d, nullptr);  // encodes
  for (int i = 0; i < repeats; ++i) SDL_BlitSurface(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

void SdlConvert32To16(const BenchPicture& src, uint16_t* dst, int repeats) {
  for (int i = 0; i < repeats; ++i)
    SDL_ConvertPixels(src.w, src.h, SDL_PIXELFORMAT_RGB888, src.pixels, src.w * 4, SDL_PIXELFORMAT_RGB565, dst,
                      src.w * 2);
}

void PixmanOverWithMask(const BenchPicture& src, const uint8_t* alpha, const BenchPicture& dst, int repeats) {
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, src.w, src.h, src.pixels, src.w * 4);
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, src.w, src.h,
                                               reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(alpha)), src.w);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, dst.w, dst.h, dst.pixels, dst.w * 4);
  for (int i = 0; i < repeats; ++i)
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, src.w, src.h);
  pixman_image_unref(s);
  pixman_image_unref(m);
  pixman_image_unref(d);
}

void SdlSoftStretch(const BenchPicture& src, const BenchPicture& dst, int repeats) {
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(src.pixels, src.w, src.h, 32, src.w * 4, 0xFF0000, 0xFF00, 0xFF, 0);
  SDL_Surface* d = SDL_CreateRGBSurfaceFrom(dst.pixels, dst.w, dst.h, 32, dst.w * 4, 0xFF0000, 0xFF00, 0xFF, 0);
  for (int i = 0; i < repeats; ++i) SDL_SoftStretch(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

namespace {

SDL_Surface* SurfaceAt(void* pixels, int w, int h, int depth) {
  const Uint32 format = depth == 8 ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGB565;
  return SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, depth, w * depth / 8, format);
}

}  // namespace

void SdlKeyedBlitAt(void* src, void* dst, int w, int h, int depth, uint32_t key, bool rle, int repeats) {
  SDL_Surface* s = SurfaceAt(src, w, h, depth);
  SDL_Surface* d = SurfaceAt(dst, w, h, depth);
  if (depth == 8) SDL_SetSurfacePalette(d, s->format->palette);
  SDL_SetColorKey(s, SDL_TRUE, key);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  if (rle) {
    SDL_SetSurfaceRLE(s, 1);
    SDL_BlitSurface(s, nullptr, d, nullptr);  // encodes
  }
  for (int i = 0; i < repeats; ++i) SDL_BlitSurface(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}

void SdlBlendAt(void* src, void* dst, int w, int h, int depth, uint8_t alpha, int repeats) {
  SDL_Surface* s = SurfaceAt(src, w, h, depth);
  SDL_Surface* d = SurfaceAt(dst, w, h, depth);
  if (depth == 8) SDL_SetSurfacePalette(d, s->format->palette);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceAlphaMod(s, alpha);
  for (int i = 0; i < repeats; ++i) SDL_BlitSurface(s, nullptr, d, nullptr);
  SDL_FreeSurface(s);
  SDL_FreeSurface(d);
}
