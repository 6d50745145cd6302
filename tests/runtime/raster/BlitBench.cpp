// Speed of the fills and blits against their peers: ms per megapixel, best of
// several runs, and each peer's time divided by ours (above 1: we are faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "BlitBenchPeers.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/RasterRow.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceRotation.h"

namespace {

double BestMs(int repeats, const std::function<void(int)>& run) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    run(repeats);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms / repeats);
  }
  return best;
}

SurfaceState StateOf(uint32_t* pixels, int32_t w, int32_t h, uint32_t flags) {
  SurfaceState s;
  s.width = s.clipRight = w;
  s.height = s.clipBottom = h;
  s.depth = 32;
  s.depthClass = 4;
  s.bytesPerPixel = 4;
  s.flags = flags;
  s.buffer = s.row0 = reinterpret_cast<uint8_t*>(pixels);
  s.pitch = s.rowStep = w * 4;
  s.rasterRow = &RasterRowOf(4);
  return s;
}

void Row(const char* what, int32_t side, double ours, const char* peer, double theirs) {
  const double megapixels = double(side) * side / 1e6;
  std::printf("%-22s %5d^2  ours %8.3f ms/MP  %-12s %8.3f ms/MP  ratio %.2f\n", what, side, ours / megapixels, peer,
              theirs / megapixels, theirs / ours);
}

struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

// A 32-bit memory surface holding a copy of the pixels (or undefined ones).
SurfacePtr Surface32(int32_t w, int32_t h, const uint32_t* pixels = nullptr) {
  cBufferSurface prototype;
  prototype.SetDepth(32);
  SurfacePtr s(prototype.Create(w, h));
  s->flags |= kFlagMmx;  // as the library's start-up sets it on this platform
  if (pixels)
    for (int32_t y = 0; y < h; ++y) std::memcpy(s->PixelAt(0, y), pixels + size_t(y) * w, size_t(w) * 4);
  return s;
}

// Whole operations through the surfaces (clipping, decoding and locking
// included): blits, stretches and rotations against their peers.
void SurfaceRows(int32_t side, const std::vector<uint32_t>& pixels, const std::vector<uint8_t>& alpha) {
  const int repeats = 10;
  SurfacePtr src = Surface32(side, side, pixels.data()), dst = Surface32(side, side, pixels.data());
  std::vector<uint32_t> peer_dst(size_t(side) * side);
  BenchPicture ps{const_cast<uint32_t*>(pixels.data()), side, side}, pd{peer_dst.data(), side, side};

  src->SetTransparentColor(0xFF00FF);
  double ours = BestMs(repeats, [&](int k) { while (k--) src->Blit(dst.get(), 0, 0, 0, 0, side, side, 1, 0, 0, 0); });
  double peer = BestMs(1, [&](int) { SdlKeyedBlit(ps, pd, 0x00FF00FF, repeats); }) / repeats;
  Row("Blit keyed 32", side, ours, "SDL2", peer);
  src->CopyAlphaValues(alpha.data(), side);
  ours = BestMs(repeats, [&](int k) { while (k--) src->Blit(dst.get(), 0, 0, 0, 0, side, side, 1, 0, 0, 0); });
  peer = BestMs(1, [&](int) { PixmanOverWithMask(ps, alpha.data(), pd, repeats); }) / repeats;
  Row("Blit alpha 32", side, ours, "pixman OVER", peer);
  src->FreeAlphaBuffer();

  const int32_t big = side * 3 / 2;
  SurfacePtr large = Surface32(big, big);
  std::vector<uint32_t> peer_large(size_t(big) * big);
  BenchPicture pl{peer_large.data(), big, big};
  ours = BestMs(repeats, [&](int k) {
    while (k--) src->Stretch(large.get(), 0, 0, big, big, 0, 0, side, side, 0, 0, 0, 0);
  });
  peer = BestMs(1, [&](int) { AllegroStretchBlit(ps, pl, repeats); }) / repeats;
  Row("Stretch nearest x1.5", side, ours, "Allegro 4", peer);
  peer = BestMs(1, [&](int) { SdlSoftStretch(ps, pl, repeats); }) / repeats;
  Row("Stretch nearest x1.5", side, ours, "SDL2", peer);
  ours = BestMs(2, [&](int k) {
    while (k--) src->Stretch(large.get(), 0, 0, big, big, 0, 0, side, side, 0, 0, 0, 1);
  });
  peer = BestMs(1, [&](int) { PixmanScale(ps, pl, true, 2); }) / 2;
  Row("Stretch resampled x1.5", side, ours, "pixman bilin", peer);

  platform::RECT box{0, 0, side, side};
  GetRotatedRect(&box, nullptr, nullptr, 30.0f);
  SurfacePtr turned = Surface32(box.right, box.bottom);
  std::vector<uint32_t> peer_turned(size_t(box.right) * box.bottom);
  BenchPicture pt{peer_turned.data(), box.right, box.bottom};
  ours = BestMs(repeats, [&](int k) { while (k--) src->Rotate(turned.get(), 30.0f, 0, 0, 0); });
  peer = BestMs(1, [&](int) { AllegroRotateSprite(ps, pt, 30, repeats); }) / repeats;
  Row("Rotate 30 nearest", side, ours, "Allegro 4", peer);
  peer = BestMs(1, [&](int) { PixmanRotate(ps, pt, 30, false, repeats); }) / repeats;
  Row("Rotate 30 nearest", side, ours, "pixman", peer);
  ours = BestMs(2, [&](int k) { while (k--) src->Rotate(turned.get(), 30.0f, 1, 0, 0); });
  peer = BestMs(1, [&](int) { PixmanRotate(ps, pt, 30, true, 2); }) / 2;
  Row("Rotate 30 filtered", side, ours, "pixman bilin", peer);
}

// Keyed, run-length keyed and blended blits at 8 and 16 bits, against SDL2
// at the same depth and Allegro's masked_blit.
void LowDepthRows(int32_t side, std::mt19937& rng) {
  const int repeats = 10;
  for (int32_t depth : {8, 16}) {
    const int32_t bytes = depth / 8;
    const size_t n = size_t(side) * side;
    const uint32_t key = depth == 8 ? 0 : 0xF81F;
    std::vector<uint8_t> src(n * bytes), dst(n * bytes), peer(n * bytes);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = rng() % 4 == 0 ? key : rng() & (depth == 8 ? 0xFF : 0xFFFF);
      std::memcpy(&src[i * bytes], &v, size_t(bytes));
    }
    for (uint8_t& b : dst) b = uint8_t(rng());
    SurfaceState s = StateOf(reinterpret_cast<uint32_t*>(src.data()), side, side, 1);
    SurfaceState d = StateOf(reinterpret_cast<uint32_t*>(dst.data()), side, side, 1);
    for (SurfaceState* state : {&s, &d}) {
      state->depth = depth;
      state->depthClass = DepthClassOf(depth);
      state->bytesPerPixel = bytes;
      state->pitch = state->rowStep = side * bytes;
      state->rasterRow = &RasterRowOf(state->depthClass);
    }
    s.transparentNative = key;
    // 8 bits: a palette with its full colour table, as surfaces have.
    korvex::LogPalette256 log{};
    log.palVersion = 0x300;
    log.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
      log.palPalEntry[i] = {uint8_t(i & 0xE0), uint8_t(i << 3 & 0xE0), uint8_t(i << 6 & 0xC0), 0};
    korvex::SharedPalette* palette =
        depth == 8 ? korvex::CreateStandalonePalette(reinterpret_cast<platform::LOGPALETTE*>(&log)) : nullptr;
    s.palette = d.palette = palette;
    const RasterRow& row = *s.rasterRow;
    const char* keyed = depth == 8 ? "keyed blit 8" : "keyed blit 16";
    double ours = BestMs(repeats, [&](int k) { while (k--) row.BlitTransparent(&d, 0, 0, &s, 0, 0, side, side); });
    double theirs = BestMs(1, [&](int) { SdlKeyedBlitAt(src.data(), peer.data(), side, side, depth, key, false, repeats); });
    Row(keyed, side, ours, "SDL2", theirs / repeats);
    theirs = BestMs(1, [&](int) { AllegroMaskedBlitAt(src.data(), peer.data(), side, side, depth, repeats); });
    Row(keyed, side, ours, "Allegro 4", theirs / repeats);

    uint32_t header[3];
    row.RleSize(header, src.data(), side, side, side * bytes, key);
    std::vector<uint8_t> block(header[0]);
    std::memcpy(block.data(), header, 12);
    row.RleCompress(block.data(), src.data(), side, side, side * bytes, key);
    SurfaceState e = s;
    e.row0 = block.data();
    const RleRasterRow& rle = RleRasterRowOf(s.depthClass);
    ours = BestMs(repeats, [&](int k) { while (k--) rle.BlitTransparent(&d, 0, 0, &e, 0, 0, side, side); });
    theirs = BestMs(1, [&](int) { SdlKeyedBlitAt(src.data(), peer.data(), side, side, depth, key, true, repeats); });
    Row(depth == 8 ? "run-length keyed 8" : "run-length keyed 16", side, ours, "SDL2 RLE", theirs / repeats);

    ours = BestMs(repeats, [&](int k) { while (k--) row.BlitOpaqueFx(&d, 0, 0, &s, 0, 0, side, side, 1, 64); });
    theirs = BestMs(1, [&](int) { SdlBlendAt(src.data(), peer.data(), side, side, depth, 128, repeats); });
    Row(depth == 8 ? "blend effect 8" : "blend effect 16", side, ours, "SDL2 blend", theirs / repeats);
    if (palette) korvex::ReleasePalette(palette);
  }
}

}  // namespace

int main() {
  std::mt19937 rng(1);
  for (int32_t side : {1024, 4096}) {
    const size_t n = size_t(side) * side;
    const int repeats = side == 1024 ? 20 : 2;
    std::vector<uint32_t> src(n), dst(n), dst2(n);
    std::vector<uint8_t> alpha(n);
    for (uint32_t& p : src) p = rng() % 4 == 0 ? 0x00FF00FF : rng() & 0x00FFFFFF;
    for (uint32_t& p : dst) p = rng() & 0x00FFFFFF;
    for (uint8_t& a : alpha) a = uint8_t(rng());
    SurfaceState s = StateOf(src.data(), side, side, 1);
    SurfaceState d = StateOf(dst.data(), side, side, 1);
    const RasterRow& row = RasterRowOf(4);

    double ours = BestMs(repeats, [&](int k) { while (k--) row.FillBlock(&d, 0, 0, d.rowStep, side, side, 0x123456); });
    double peer = BestMs(repeats, [&](int k) { while (k--) std::memset(dst.data(), k, n * 4); });
    Row("FillBlock", side, ours, "memset", peer);

    ours = BestMs(repeats, [&](int k) { while (k--) row.BlitOpaque(&d, 0, 0, &s, 0, 0, side, side); });
    peer = BestMs(repeats, [&](int k) { while (k--) std::memcpy(dst.data(), src.data(), n * 4); });
    Row("BlitOpaque", side, ours, "memcpy", peer);

    s.transparentNative = 0x00FF00FF;
    ours = BestMs(repeats, [&](int k) { while (k--) row.BlitTransparent(&d, 0, 0, &s, 0, 0, side, side); });
    BenchPicture ps{src.data(), side, side}, pd{dst2.data(), side, side};
    peer = BestMs(1, [&](int) { SdlKeyedBlit(ps, pd, 0x00FF00FF, repeats); }) / repeats;
    Row("keyed blit 32", side, ours, "SDL2", peer);
    peer = BestMs(1, [&](int) { AllegroMaskedBlit(ps, pd, repeats); }) / repeats;
    Row("keyed blit 32", side, ours, "Allegro 4", peer);

    // Run-length keyed: the same picture encoded once (SDL encodes its own copy once too).
    {
      uint32_t header[3];
      row.RleSize(header, reinterpret_cast<uint8_t*>(src.data()), side, side, side * 4, 0x00FF00FF);
      std::vector<uint8_t> block(header[0]);
      std::memcpy(block.data(), header, 12);
      row.RleCompress(block.data(), reinterpret_cast<uint8_t*>(src.data()), side, side, side * 4, 0x00FF00FF);
      SurfaceState e = s;
      e.row0 = block.data();
      const RleRasterRow& rle = RleRasterRowOf(4);
      ours = BestMs(repeats, [&](int k) { while (k--) rle.BlitTransparent(&d, 0, 0, &e, 0, 0, side, side); });
      peer = BestMs(1, [&](int) { SdlRleKeyedBlit(ps, pd, 0x00FF00FF, repeats); }) / repeats;
      Row("run-length keyed 32", side, ours, "SDL2 RLE", peer);
    }

    ours = BestMs(repeats, [&](int k) { while (k--) row.BlitOpaqueFx(&d, 0, 0, &s, 0, 0, side, side, 1, 64); });
    peer = BestMs(1, [&](int) { PixmanOverWithMask(ps, alpha.data(), pd, repeats); }) / repeats;
    Row("blend effect 32", side, ours, "pixman OVER", peer);

    {
      std::vector<uint16_t> out(n), out2(n);
      SurfaceState c = StateOf(reinterpret_cast<uint32_t*>(out.data()), side, side, 1);
      c.depth = 16;
      c.depthClass = 2;
      c.bytesPerPixel = 2;
      c.pitch = c.rowStep = side * 2;
      ours = BestMs(repeats, [&](int k) { while (k--) row.ConvertTo(&c, 0, 0, side * 2, &s, 0, 0, side, side); });
      peer = BestMs(1, [&](int) { SdlConvert32To16(ps, out2.data(), repeats); }) / repeats;
      Row("convert 32 to 16", side, ours, "SDL2", peer);
    }

    s.alphaBuffer = s.alphaRow0 = alpha.data();
    s.alphaPitch = s.alphaRowStep = side;
    ours = BestMs(repeats, [&](int k) { while (k--) row.BlitTransparent(&d, 0, 0, &s, 0, 0, side, side); });
    peer = BestMs(1, [&](int) { PixmanOverWithMask(ps, alpha.data(), pd, repeats); }) / repeats;
    Row("alpha-plane blend", side, ours, "pixman OVER", peer);

    if (side == 1024) {
      SurfaceRows(side, src, alpha);
      LowDepthRows(side, rng);
    }
  }
  return 0;
}
