// Speed of the fills and blits against their peers doing the same work on the
// same pixels (argument: run only the operations whose name holds this text). Every group of contenders is timed in turns (BenchTiming.h);
// each row prints our median ms per megapixel, the peer's, the median of the
// per-round ratios peer time / ours (above 1: we are faster), the goal and
// whether it is met.
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BlitBenchPeers.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/RasterRow.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceRotation.h"

namespace {

using bench::Goal;
using bench::Work;

constexpr uint32_t kKey32 = 0x00FF00FF;  // magenta: Allegro's mask at 32 bits
constexpr uint32_t kKey16 = 0xF81F;      // and at 16
constexpr uint32_t kKey8 = 0;            // and at 8

const Goal kNotSlower = Goal::AtLeast(1.0);

// --- Pictures (native 0x00RRGGBB) ----------------------------------------------

using Pixels = std::vector<uint32_t>;

// A sprite sheet: cells of 64 x 64, each holding one opaque shape (a disc, a
// ring or a rounded box of random size) shaded across, on the key colour.
Pixels SpritePicture(int32_t side, std::mt19937& rng) {
  Pixels p(size_t(side) * side, kKey32);
  constexpr int32_t kCell = 64;
  for (int32_t cy = 0; cy < side; cy += kCell)
    for (int32_t cx = 0; cx < side; cx += kCell) {
      const int32_t kind = int32_t(rng() % 3);
      const double r = kCell / 2.0 * (0.55 + 0.45 * double(rng() % 1000) / 1000);
      const uint32_t base = rng() & 0x7F7F7F;
      for (int32_t y = 0; y < kCell && cy + y < side; ++y)
        for (int32_t x = 0; x < kCell && cx + x < side; ++x) {
          const double dx = x - kCell / 2.0 + 0.5, dy = y - kCell / 2.0 + 0.5;
          const double d2 = dx * dx + dy * dy;
          const bool inside = kind == 0   ? d2 < r * r
                              : kind == 1 ? d2 < r * r && d2 > r * r / 4
                                          : std::abs(dx) < r && std::abs(dy) < r * 0.7;
          if (inside) p[size_t(cy + y) * side + size_t(cx + x)] = base + uint32_t(x << 16 | y << 8 | (x + y));
        }
    }
  return p;
}

// Smooth shading with a little noise, no pixel of the key: a photograph.
Pixels PhotoPicture(int32_t side, std::mt19937& rng) {
  Pixels p(size_t(side) * side);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      auto channel = [&](double v) { return uint32_t(std::clamp(v + double(rng() % 9) - 4, 0.0, 255.0)); };
      const uint32_t r = channel(128 + 100 * std::sin(x / 97.0 + y / 211.0));
      const uint32_t g = channel(128 + 90 * std::cos(y / 143.0));
      const uint32_t b = channel(96 + 80 * std::sin((x + y) / 59.0));
      uint32_t v = r << 16 | g << 8 | b;
      if (v == kKey32) v ^= 0x100;
      p[size_t(y) * side + size_t(x)] = v;
    }
  return p;
}

// Random colours with a quarter of the pixels keyed: the worst case for runs.
Pixels RandomPicture(int32_t side, std::mt19937& rng) {
  Pixels p(size_t(side) * side);
  for (uint32_t& v : p) {
    v = rng() % 4 == 0 ? kKey32 : rng() & 0x00FFFFFF;
    if (rng() % 4 != 0 && v == kKey32) v ^= 0x100;
  }
  return p;
}

struct Picture {
  const char* name;
  Pixels pixels;
  bool sprite_like;
};

std::vector<Picture> Pictures(int32_t side, std::mt19937& rng) {
  std::vector<Picture> pictures;
  pictures.push_back({"sprites", SpritePicture(side, rng), true});
  pictures.push_back({"photo", PhotoPicture(side, rng), false});
  pictures.push_back({"random", RandomPicture(side, rng), false});
  return pictures;
}

// The same pictures at 16 bits (r5g6b5) and 8 bits (indices): the key stays
// the key and no other pixel becomes it.
std::vector<uint8_t> AtDepth(const Pixels& p, int32_t depth) {
  std::vector<uint8_t> out(p.size() * size_t(depth / 8));
  for (size_t i = 0; i < p.size(); ++i) {
    const uint32_t v = p[i];
    if (depth == 16) {
      uint32_t w = (v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x001F);
      if (v == kKey32) w = kKey16;
      else if (w == kKey16) w ^= 0x20;
      std::memcpy(&out[2 * i], &w, 2);
    } else {
      out[i] = v == kKey32 ? uint8_t(kKey8) : uint8_t(1 + (v ^ v >> 8 ^ v >> 16) % 255);
    }
  }
  return out;
}

// --- Our side ------------------------------------------------------------------

SurfaceState StateOf(void* pixels, int32_t w, int32_t h, int32_t depth) {
  SurfaceState s;
  s.width = s.clipRight = w;
  s.height = s.clipBottom = h;
  s.depth = depth;
  s.depthClass = DepthClassOf(depth);
  s.bytesPerPixel = depth / 8;
  s.flags = kFlagMmx;  // as the library's start-up sets it on this platform
  s.buffer = s.row0 = static_cast<uint8_t*>(pixels);
  s.pitch = s.rowStep = w * s.bytesPerPixel;
  s.rasterRow = &RasterRowOf(s.depthClass);
  return s;
}

// The run-length block of a keyed picture, made as a surface makes it.
std::vector<uint8_t> RunLengthBlock(const SurfaceState& s) {
  const RasterRow& row = *s.rasterRow;
  uint32_t header[3];
  row.RleSize(header, s.row0, s.width, s.height, s.rowStep, s.transparentNative);
  std::vector<uint8_t> block(header[0]);
  std::memcpy(block.data(), header, 12);
  row.RleCompress(block.data(), s.row0, s.width, s.height, s.rowStep, s.transparentNative);
  return block;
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
  s->flags |= kFlagMmx;
  if (pixels)
    for (int32_t y = 0; y < h; ++y) std::memcpy(s->PixelAt(0, y), pixels + size_t(y) * w, size_t(w) * 4);
  return s;
}

// --- Rows ------------------------------------------------------------------------

struct Peer {
  const char* name;
  Work work;
  Goal goal;
};

// Only the groups whose operation holds this text run (the program's argument).
const char* g_only = "";

// Times ours and the peers in turns and prints one row per peer; a group
// without peers prints our time alone.
void Compare(const char* what, const char* picture, int32_t side, double megapixels, Work ours,
             const std::vector<Peer>& peers) {
  if (!std::strstr(what, g_only)) return;
  std::vector<Work> work{ours};
  for (const Peer& p : peers) work.push_back(p.work);
  const bench::Turns turns = bench::TimeInTurns(work);
  const double our_ms = turns.MedianMs(0) / megapixels;
  char size[16];
  std::snprintf(size, sizeof size, "%d^2", side);
  if (peers.empty()) std::printf("%-24s %-8s %-7s %8.3f   %-18s\n", what, picture, size, our_ms, "(no peer)");
  for (size_t i = 0; i < peers.size(); ++i) {
    const double ratio = turns.MedianRatio(i + 1, 0);
    std::printf("%-24s %-8s %-7s %8.3f   %-18s %8.3f %8.2f   %s\n", what, picture, size, our_ms,
                peers[i].name, turns.MedianMs(i + 1) / megapixels, ratio, peers[i].goal.Verdict(ratio).c_str());
  }
  std::fflush(stdout);
}

void Header(const char* section) {
  std::printf("\n%s\n%-24s %-8s %-7s %8s   %-18s %8s %8s   %s\n", section, "operation", "picture", "size", "ours",
              "peer", "peer", "ratio", "goal");
}

// Fills and copies of whole 32-bit buffers against memset and memcpy.
void FillAndCopyRows(int32_t side, const Pixels& src) {
  const size_t n = size_t(side) * side;
  const double mp = double(n) / 1e6;
  Pixels dst(n, 1), peer(n, 1);
  SurfaceState d = StateOf(dst.data(), side, side, 32);
  SurfaceState s = StateOf(const_cast<uint32_t*>(src.data()), side, side, 32);
  const RasterRow& row = RasterRowOf(4);
  // Both store bytes of 0x56 (ours leaves the fourth byte 0): no store of zeros,
  // which some processors complete faster.
  Compare("FillBlock", "-", side, mp, [&] { row.FillBlock(&d, 0, 0, d.rowStep, side, side, 0x565656); },
          {{"memset", [&] { std::memset(peer.data(), 0x56, n * 4); }, Goal::AtLeast(0.8)}});
  // The floor of a blit is a copy per row: one huge copy would take a path
  // (non-temporal stores) that no row-by-row routine gets.
  Compare("BlitOpaque", "-", side, mp, [&] { row.BlitOpaque(&d, 0, 0, &s, 0, 0, side, side); },
          {{"memcpy per row",
            [&] {
              for (int32_t y = 0; y < side; ++y)
                std::memcpy(&peer[size_t(y) * side], &src[size_t(y) * side], size_t(side) * 4);
            },
            Goal::AtLeast(0.8)}});
}

// Keyed and run-length keyed blits of one 32-bit picture. Every contender
// draws into the same destination (all draw the same pixels): where the work
// is bound by memory, separate buffers would measure where each one landed.
void KeyedRows32(int32_t side, const Picture& picture) {
  const size_t n = size_t(side) * side;
  const double mp = double(n) / 1e6;
  Pixels dst(n, 0x00306090);
  SurfaceState s = StateOf(const_cast<uint32_t*>(picture.pixels.data()), side, side, 32);
  SurfaceState d = StateOf(dst.data(), side, side, 32);
  s.transparentNative = kKey32;
  std::vector<uint8_t> block = RunLengthBlock(s);
  SurfaceState e = s;
  e.row0 = block.data();
  const RasterRow& row = RasterRowOf(4);
  const RleRasterRow& rle = RleRasterRowOf(4);
  BenchPicture ps{const_cast<uint32_t*>(picture.pixels.data()), side, side}, pd{dst.data(), side, side};
  const Work keyed = [&] { row.BlitTransparent(&d, 0, 0, &s, 0, 0, side, side); };
  Compare("keyed blit 32", picture.name, side, mp, keyed,
          {{"SDL2", SdlKeyedBlit(ps, pd, kKey32, false), kNotSlower},
           {"Allegro 4", AllegroMaskedBlit(ps, pd), kNotSlower}});
  const Goal beats_keyed = picture.sprite_like ? kNotSlower : Goal::None();
  Compare("run-length keyed 32", picture.name, side, mp, [&] { rle.BlitTransparent(&d, 0, 0, &e, 0, 0, side, side); },
          {{"our keyed blit", keyed, beats_keyed}, {"SDL2 RLE", SdlKeyedBlit(ps, pd, kKey32, true), kNotSlower}});
}

// The blends and the conversion on 32-bit buffers.
void BlendRows32(int32_t side, const Pixels& src, const std::vector<uint8_t>& alpha) {
  const size_t n = size_t(side) * side;
  const double mp = double(n) / 1e6;
  Pixels dst(n, 0x00306090), peer(n, 0x00306090);
  SurfaceState s = StateOf(const_cast<uint32_t*>(src.data()), side, side, 32);
  SurfaceState d = StateOf(dst.data(), side, side, 32);
  const RasterRow& row = RasterRowOf(4);
  BenchPicture ps{const_cast<uint32_t*>(src.data()), side, side}, pd{peer.data(), side, side};
  // Effect 1 with 64 of 128 is half the source over half the destination:
  // OVER through a solid mask of alpha 128.
  Compare("blend effect 32", "photo", side, mp, [&] { row.BlitOpaqueFx(&d, 0, 0, &s, 0, 0, side, side, 1, 64); },
          {{"pixman OVER solid", PixmanOverSolid(ps, 128, pd), kNotSlower}});
  {
    std::vector<uint16_t> out(n), out2(n);
    SurfaceState c = StateOf(out.data(), side, side, 16);
    Compare("convert 32 to 16", "photo", side, mp, [&] { row.ConvertTo(&c, 0, 0, side * 2, &s, 0, 0, side, side); },
            {{"SDL2", SdlConvert32To16(ps, out2.data()), kNotSlower}});
  }
  s.alphaBuffer = s.alphaRow0 = const_cast<uint8_t*>(alpha.data());
  s.alphaPitch = s.alphaRowStep = side;
  Compare("alpha-plane blend", "photo", side, mp, [&] { row.BlitTransparent(&d, 0, 0, &s, 0, 0, side, side); },
          {{"pixman OVER a8", PixmanOverWithMask(ps, alpha.data(), pd), kNotSlower}});
}

// Whole operations through the surfaces (clipping, decoding and locking
// included): blits, stretches and rotations against their peers.
void SurfaceRows(int32_t side, const Pixels& sprites, const Pixels& photo, const std::vector<uint8_t>& alpha) {
  const double mp = double(side) * side / 1e6;
  SurfacePtr keyed = Surface32(side, side, sprites.data()), src = Surface32(side, side, photo.data());
  SurfacePtr dst = Surface32(side, side, photo.data());
  std::vector<uint32_t> peer_dst(size_t(side) * side);
  BenchPicture pk{const_cast<uint32_t*>(sprites.data()), side, side};
  BenchPicture ps{const_cast<uint32_t*>(photo.data()), side, side}, pd{peer_dst.data(), side, side};

  keyed->SetTransparentColor(0xFF00FF);
  Compare("Blit keyed 32", "sprites", side, mp, [&] { keyed->Blit(dst.get(), 0, 0, 0, 0, side, side, 1, 0, 0, 0); },
          {{"SDL2", SdlKeyedBlit(pk, pd, kKey32, false), kNotSlower}});
  src->CopyAlphaValues(alpha.data(), side);
  const RasterRow& row = RasterRowOf(4);
  // Blit against the routine it ends in, on the same surfaces.
  Compare("Blit alpha 32", "photo", side, mp, [&] { src->Blit(dst.get(), 0, 0, 0, 0, side, side, 1, 0, 0, 0); },
          {{"pixman OVER a8", PixmanOverWithMask(ps, alpha.data(), pd), kNotSlower},
           {"alpha-plane row", [&] { row.BlitTransparent(dst.get(), 0, 0, src.get(), 0, 0, side, side); },
            Goal::AtLeast(1 / 1.2)}});
  src->FreeAlphaBuffer();

  const int32_t big = side * 3 / 2;
  SurfacePtr large = Surface32(big, big);
  std::vector<uint32_t> peer_large(size_t(big) * big);
  BenchPicture pl{peer_large.data(), big, big};
  Compare("Stretch nearest x1.5", "photo", side, mp,
          [&] { src->Stretch(large.get(), 0, 0, big, big, 0, 0, side, side, 0, 0, 0, 0); },
          {{"Allegro 4", AllegroStretchBlit(ps, pl), kNotSlower}, {"SDL2", SdlSoftStretch(ps, pl), kNotSlower}});
  Compare("Stretch resampled x1.5", "photo", side, mp,
          [&] { src->Stretch(large.get(), 0, 0, big, big, 0, 0, side, side, 0, 0, 0, 1); },
          {{"pixman bilinear", PixmanScale(ps, pl, true), Goal::AtLeast(0.8)}});

  platform::RECT box{0, 0, side, side};
  GetRotatedRect(&box, nullptr, nullptr, 30.0f);
  SurfacePtr turned = Surface32(box.right, box.bottom);
  std::vector<uint32_t> peer_turned(size_t(box.right) * box.bottom);
  BenchPicture pt{peer_turned.data(), box.right, box.bottom};
  Compare("Rotate 30 nearest", "photo", side, mp, [&] { src->Rotate(turned.get(), 30.0f, 0, 0, 0); },
          {{"Allegro 4", AllegroRotateSprite(ps, pt, 30), kNotSlower},
           {"pixman nearest", PixmanRotate(ps, pt, 30, false), kNotSlower}});
  Compare("Rotate 30 filtered", "photo", side, mp, [&] { src->Rotate(turned.get(), 30.0f, 1, 0, 0); },
          {{"pixman bilinear", PixmanRotate(ps, pt, 30, true), kNotSlower}});
}

// Keyed, run-length keyed and blended blits at 8 and 16 bits, against SDL2
// at the same depth and Allegro's masked_blit.
void LowDepthRows(int32_t depth, int32_t side, const std::vector<Picture>& pictures) {
  const size_t n = size_t(side) * side;
  const double mp = double(n) / 1e6;
  const uint32_t key = depth == 8 ? kKey8 : kKey16;
  // 8 bits: a palette with its full colour table, as surfaces have.
  korvex::LogPalette256 log{};
  log.palVersion = 0x300;
  log.palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    log.palPalEntry[i] = {uint8_t(i & 0xE0), uint8_t(i << 3 & 0xE0), uint8_t(i << 6 & 0xC0), 0};
  korvex::SharedPalette* palette =
      depth == 8 ? korvex::CreateStandalonePalette(reinterpret_cast<platform::LOGPALETTE*>(&log)) : nullptr;
  std::vector<uint8_t> dst(n * size_t(depth / 8), 0x5A), peer(dst);
  SurfaceState d = StateOf(dst.data(), side, side, depth);
  d.palette = palette;
  for (const Picture& picture : pictures) {
    std::vector<uint8_t> src = AtDepth(picture.pixels, depth);
    SurfaceState s = StateOf(src.data(), side, side, depth);
    s.palette = palette;
    s.transparentNative = key;
    std::vector<uint8_t> block = RunLengthBlock(s);
    SurfaceState e = s;
    e.row0 = block.data();
    const RasterRow& row = *s.rasterRow;
    const RleRasterRow& rle = RleRasterRowOf(s.depthClass);
    const Work keyed = [&] { row.BlitTransparent(&d, 0, 0, &s, 0, 0, side, side); };
    Compare(depth == 8 ? "keyed blit 8" : "keyed blit 16", picture.name, side, mp, keyed,
            {{"SDL2", SdlKeyedBlitAt(src.data(), peer.data(), side, side, depth, key, false), kNotSlower},
             {"Allegro 4", AllegroMaskedBlitAt(src.data(), peer.data(), side, side, depth), kNotSlower}});
    Compare(depth == 8 ? "run-length keyed 8" : "run-length keyed 16", picture.name, side, mp,
            [&] { rle.BlitTransparent(&d, 0, 0, &e, 0, 0, side, side); },
            {{"our keyed blit", keyed, picture.sprite_like ? kNotSlower : Goal::None()},
             {"SDL2 RLE", SdlKeyedBlitAt(src.data(), peer.data(), side, side, depth, key, true), kNotSlower}});
  }
  // The blend on the photograph; SDL2 does not blend into 8-bit surfaces.
  std::vector<uint8_t> src = AtDepth(pictures[1].pixels, depth);
  SurfaceState s = StateOf(src.data(), side, side, depth);
  s.palette = palette;
  const Work blend = [&] { s.rasterRow->BlitOpaqueFx(&d, 0, 0, &s, 0, 0, side, side, 1, 64); };
  if (depth == 8)
    Compare("blend effect 8", "photo", side, mp, blend, {});
  else
    Compare("blend effect 16", "photo", side, mp, blend,
            {{"SDL2 blend", SdlBlendAt(src.data(), peer.data(), side, side, depth, 128), Goal::AtLeast(0.5)}});
  if (palette) korvex::ReleasePalette(palette);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_only = argv[1];
  std::printf(
      "Fills and blits against peers doing the same work on the same pixels, each group timed in turns\n"
      "(7 rounds, medians of processor time). ours, peer: ms per megapixel (of the source); ratio: median\n"
      "of the per-round ratios peer time / our time, above 1 we are faster.\n"
      "Pictures: sprites = opaque shapes on the key colour, photo = smooth shading without the key,\n"
      "random = random colours with a quarter keyed.\n");
  std::mt19937 rng(1);
  for (int32_t side : {1024, 4096}) {
    const std::vector<Picture> pictures = Pictures(side, rng);
    const Pixels& photo = pictures[1].pixels;
    std::vector<uint8_t> alpha(size_t(side) * side);
    for (uint8_t& a : alpha) a = uint8_t(rng());

    Header(side == 1024 ? "32 bits, 1024^2" : "32 bits, 4096^2");
    FillAndCopyRows(side, photo);
    for (const Picture& picture : pictures) KeyedRows32(side, picture);
    BlendRows32(side, photo, alpha);
    if (side == 1024) {
      Header("Through the surfaces (Blit, Stretch, Rotate), 32 bits, 1024^2");
      SurfaceRows(side, pictures[0].pixels, photo, alpha);
      for (int32_t depth : {8, 16}) {
        Header(depth == 8 ? "8 bits, 1024^2" : "16 bits, 1024^2");
        LowDepthRows(depth, side, pictures);
      }
    }
  }
  return 0;
}
