#include "BlitBenchPeers.h"

#include <SDL.h>
#include <pixman.h>

#include <memory>

namespace {

using SurfacePtr = std::shared_ptr<SDL_Surface>;
using ImagePtr = std::shared_ptr<pixman_image_t>;

SurfacePtr Own(SDL_Surface* s) { return SurfacePtr(s, SDL_FreeSurface); }
ImagePtr Own(pixman_image_t* i) { return ImagePtr(i, pixman_image_unref); }

SurfacePtr Surface32(const BenchPicture& p) {
  return Own(SDL_CreateRGBSurfaceFrom(p.pixels, p.w, p.h, 32, p.w * 4, 0xFF0000, 0xFF00, 0xFF, 0));
}

SurfacePtr SurfaceAt(void* pixels, int w, int h, int depth) {
  const Uint32 format = depth == 8 ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGB565;
  return Own(SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, depth, w * depth / 8, format));
}

ImagePtr Image32(const BenchPicture& p) {
  return Own(pixman_image_create_bits(PIXMAN_x8r8g8b8, p.w, p.h, p.pixels, p.w * 4));
}

// The key set, blending off and, with rle, the encoding made by a first blit.
bench::Work KeyedBlit(SurfacePtr s, SurfacePtr d, uint32_t key, bool rle) {
  SDL_SetColorKey(s.get(), SDL_TRUE, key);
  SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
  if (rle) SDL_SetSurfaceRLE(s.get(), 1);
  SDL_BlitSurface(s.get(), nullptr, d.get(), nullptr);
  return [s, d] { SDL_BlitSurface(s.get(), nullptr, d.get(), nullptr); };
}

}  // namespace

bench::Work SdlKeyedBlit(const BenchPicture& src, const BenchPicture& dst, uint32_t key, bool rle) {
  return KeyedBlit(Surface32(src), Surface32(dst), key, rle);
}

bench::Work SdlConvert32To16(const BenchPicture& src, uint16_t* dst) {
  return [src, dst] {
    SDL_ConvertPixels(src.w, src.h, SDL_PIXELFORMAT_RGB888, src.pixels, src.w * 4, SDL_PIXELFORMAT_RGB565, dst,
                      src.w * 2);
  };
}

bench::Work PixmanOverWithMask(const BenchPicture& src, const uint8_t* alpha, const BenchPicture& dst) {
  ImagePtr s = Image32(src), d = Image32(dst);
  ImagePtr m = Own(pixman_image_create_bits(PIXMAN_a8, src.w, src.h,
                                            reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(alpha)), src.w));
  return [s, m, d, w = src.w, h = src.h] {
    pixman_image_composite32(PIXMAN_OP_OVER, s.get(), m.get(), d.get(), 0, 0, 0, 0, 0, 0, w, h);
  };
}

bench::Work PixmanOverSolid(const BenchPicture& src, uint8_t alpha, const BenchPicture& dst) {
  ImagePtr s = Image32(src), d = Image32(dst);
  const pixman_color_t colour{0, 0, 0, uint16_t(alpha * 0x101)};
  ImagePtr m = Own(pixman_image_create_solid_fill(&colour));
  return [s, m, d, w = src.w, h = src.h] {
    pixman_image_composite32(PIXMAN_OP_OVER, s.get(), m.get(), d.get(), 0, 0, 0, 0, 0, 0, w, h);
  };
}

bench::Work SdlSoftStretch(const BenchPicture& src, const BenchPicture& dst) {
  SurfacePtr s = Surface32(src), d = Surface32(dst);
  return [s, d] { SDL_SoftStretch(s.get(), nullptr, d.get(), nullptr); };
}

bench::Work SdlKeyedBlitAt(void* src, void* dst, int w, int h, int depth, uint32_t key, bool rle) {
  SurfacePtr s = SurfaceAt(src, w, h, depth), d = SurfaceAt(dst, w, h, depth);
  if (depth == 8) SDL_SetSurfacePalette(d.get(), s->format->palette);
  return KeyedBlit(s, d, key, rle);
}

bench::Work SdlBlendAt(void* src, void* dst, int w, int h, int depth, uint8_t alpha) {
  SurfacePtr s = SurfaceAt(src, w, h, depth), d = SurfaceAt(dst, w, h, depth);
  if (depth == 8) SDL_SetSurfacePalette(d.get(), s->format->palette);
  SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceAlphaMod(s.get(), alpha);
  return [s, d] { SDL_BlitSurface(s.get(), nullptr, d.get(), nullptr); };
}
