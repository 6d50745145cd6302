// Not a test: scripts/bench-import.sh runs it. A 4096 x 4096 24-bit BMP
// imported into a 16-bit surface and into an 8-bit surface with a palette,
// against SDL2's SDL_LoadBMP then SDL_ConvertSurfaceFormat to RGB565, all
// in one run; best of five each.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

template <typename Work>
double BestSeconds(Work work) {
  double best = 1e30;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

cSurfaceHandle* Surface(int depth) {
  cSurfaceHandle* prototype = nullptr;
  korvex_ord_172(&prototype, depth, 0, 0);
  cSurfaceHandle* s = korvex_ord_173();
  korvex_ord_372(s, 16, 16, prototype);
  return s;
}

}  // namespace

int main() {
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
  const double ours16 = BestSeconds([&] { ok &= korvex_ord_1050(manager, wide.c_str(), s16, nullptr, 1) == 1; });
  const double ours8 = BestSeconds([&] { ok &= korvex_ord_1050(manager, wide.c_str(), s8, nullptr, 1 | 2) == 1; });
  const double sdl = BestSeconds([&] {
    SDL_Surface* loaded = SDL_LoadBMP(bmp.c_str());
    SDL_Surface* converted = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0) : nullptr;
    ok &= converted != nullptr;
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
  });

  printf("4096x4096 24-bit BMP, best of 5 (ms)\n");
  printf("  SDL2 load + RGB565 convert : %8.1f\n", sdl * 1000);
  printf("  import into 16-bit surface : %8.1f   ratio ours/SDL2 %.2f (goal <= 1.5)\n", ours16 * 1000, ours16 / sdl);
  printf("  import into 8-bit surface  : %8.1f   ratio ours/SDL2 %.2f\n", ours8 * 1000, ours8 / sdl);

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
