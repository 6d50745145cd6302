// Not a test: scripts/bench-import.sh runs it. A 4096 x 4096 24-bit BMP
// imported into a 16-bit surface and into an 8-bit surface with a palette,
// against SDL2's SDL_LoadBMP then SDL_ConvertSurfaceFormat to RGB565, all
// in one run, timed in turns (BenchTiming.h) after checking that our imports
// have the picture's size and the 16-bit one SDL2's pixels.
#include <SDL2/SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "korvex/KorvexOrdinals.h"
#include "runtime/filters/CFilterMgr.h"

namespace {

constexpr int kSide = 4096;

void WriteBmp(const std::string& path) {
  const uint32_t stride = kSide * 3, bytes = stride * kSide;
  std::vector<uint8_t> out(54 + size_t(bytes));
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, 54 + bytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, kSide);
  put32(22, kSide);
  out[26] = 1, out[28] = 24;
  put32(34, bytes);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      uint8_t* p = &out[54 + size_t(y) * stride + 3 * x];
      p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(y * 3), p[2] = uint8_t(x ^ y);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

cSurfaceHandle* Surface(int depth) {
  cSurfaceHandle* prototype = nullptr;
  korvex_ord_172(&prototype, depth, 0, 0);
  cSurfaceHandle* s = korvex_ord_173();
  korvex_ord_372(s, 16, 16, prototype);
  return s;
}

// The import has the picture's size and depth; at 16 bits a few pixels
// across the picture have the colours of SDL2's 5:6:5 words, at 8 bits they
// are not all one colour.
bool Imported(cSurfaceHandle* s, int depth, SDL_Surface* reference) {
  if (korvex_ord_585(s) != kSide || korvex_ord_520(s) != kSide || korvex_ord_487(s) != depth) return false;
  bool varied = false;
  uint32_t first = 0;
  for (int i = 0; i < 16; ++i) {
    const int x = (i * 977) % kSide, y = (i * 1531 + 7) % kSide;
    uint32_t got = 0;  // 0x00BBGGRR
    if (!korvex_ord_553(s, x, y, &got)) return false;
    if (i == 0) first = got;
    varied |= got != first;
    if (reference) {
      const auto* row = static_cast<const uint8_t*>(reference->pixels) + size_t(y) * size_t(reference->pitch);
      uint16_t want;
      std::memcpy(&want, row + 2 * x, 2);
      const uint32_t colour = (want & 0x1Fu) << 19 | (want >> 5 & 0x3Fu) << 10 | (want >> 11) << 3;
      if (got != colour) return false;
    }
  }
  return varied;
}

}  // namespace

int main() {
  // SDL2 allocates its surfaces at every load, our import reuses the one it
  // is given: with freed blocks kept in the heap rather than handed back to
  // the system, neither side is charged for fresh pages at every call.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench-import-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::create_symlink(fs::path(FILTER_PLUGIN_DIR) / "bmp.ift", dir / "bmp.ift");
  const std::string bmp = (dir / "big.bmp").string();
  WriteBmp(bmp);
  const std::u16string wide(bmp.begin(), bmp.end());
  const std::u16string folder = dir.u16string();

  korvex_ord_594();
  alignas(CImageFilterMgr) unsigned char storage[sizeof(CImageFilterMgr)];
  CImageFilterMgr* manager = korvex_ord_243(reinterpret_cast<CImageFilterMgr*>(storage));
  korvex_ord_1053(manager, folder.c_str(), 0);

  cSurfaceHandle* s16 = Surface(16);
  cSurfaceHandle* s8 = Surface(8);
  bool ok = true;
  const bench::Work ours16 = [&] { ok &= korvex_ord_1050(manager, wide.c_str(), s16, nullptr, 1) == 1; };
  const bench::Work ours8 = [&] { ok &= korvex_ord_1050(manager, wide.c_str(), s8, nullptr, 1 | 2) == 1; };
  SDL_Surface* reference = nullptr;
  const bench::Work sdl = [&] {
    SDL_Surface* loaded = SDL_LoadBMP(bmp.c_str());
    SDL_Surface* converted = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0) : nullptr;
    ok &= converted != nullptr;
    SDL_FreeSurface(loaded);
    SDL_FreeSurface(reference);
    reference = converted;
  };

  // The work is the same only if both imports read the whole picture.
  ours16();
  ours8();
  sdl();
  if (!ok || !reference || !Imported(s16, 16, reference) || !Imported(s8, 8, nullptr)) {
    fprintf(stderr, "an import failed or does not hold the picture\n");
    return 1;
  }
  const bench::Turns turns = bench::TimeInTurns({ours16, ours8, sdl}, 7);
  const bench::Goal goal16 = bench::Goal::AtMost(1.5);
  printf("4096x4096 24-bit BMP, 7 rounds in turns, medians of processor time (ms); ratio: median of per-round\n"
         "ours / SDL2\n");
  printf("  SDL2 load + RGB565 convert : %8.1f\n", turns.MedianMs(2));
  printf("  import into 16-bit surface : %8.1f   ours/SDL2 %.2f   %s\n", turns.MedianMs(0), turns.MedianRatio(0, 2),
         goal16.Verdict(turns.MedianRatio(0, 2)).c_str());
  printf("  import into 8-bit surface  : %8.1f   ours/SDL2 %.2f   %s\n", turns.MedianMs(1), turns.MedianRatio(1, 2),
         bench::Goal::None().Verdict(0).c_str());
  SDL_FreeSurface(reference);

  korvex_ord_174(s16);
  korvex_ord_174(s8);
  korvex_ord_456(manager);
  korvex_ord_273(manager);
  korvex_ord_461();
  fs::remove_all(dir);
  if (!ok) {
    fprintf(stderr, "a load failed\n");
    return 1;
  }
  return 0;
}
