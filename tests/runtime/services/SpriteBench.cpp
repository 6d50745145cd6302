// 500 moving 32 x 32 colour-keyed sprites over an 800 x 600 32-bit window:
// each frame moves every sprite, then erases, commits and draws, against SDL2
// restoring each sprite's background rectangle and colour-key blitting it at
// its new place, in one run. Prints ms per frame and ours / SDL2 (goal: at
// most 1.5). Each figure is the best of several runs.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSetup.h"
#include "platform/display/Display.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppContexts.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/SpriteAttributes.h"
#include "runtime/services/SpriteDrawing.h"
#include "runtime/services/Sprites.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"

using namespace platform;

namespace {

constexpr int kWidth = 800, kHeight = 600, kSprites = 500, kSize = 32, kFrames = 60, kRuns = 5;
constexpr uint32_t kKey = 0x00FF00FF;

template <typename Body>
double MsPerFrame(Body body) {
  return BestMsPerFrame(kRuns, kFrames, body);
}

// A disc of ink in a keyed square, native 0x00RRGGBB pixels.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int dx = 2 * x - kSize + 1, dy = 2 * y - kSize + 1;
      pixels[size_t(y * kSize + x)] = dx * dx + dy * dy < kSize * kSize ? 0x00C08040u + uint32_t(x * 4) : kKey;
    }
  return pixels;
}

struct Mover {
  int x, y, vx, vy;
  void Step() {
    x += vx, y += vy;
    if (x < 0 || x > kWidth - kSize) vx = -vx, x += 2 * vx;
    if (y < 0 || y > kHeight - kSize) vy = -vy, y += 2 * vy;
  }
};

std::vector<Mover> Movers() {
  std::mt19937 rng(1);
  std::vector<Mover> movers(kSprites);
  for (Mover& m : movers)
    m = Mover{int(rng() % (kWidth - kSize)), int(rng() % (kHeight - kSize)), int(rng() % 7) - 3, int(rng() % 7) - 3};
  return movers;
}

double Ours(const std::vector<uint32_t>& picture) {
  AppContext* context = nullptr;
  AppWindow* window = OpenBenchWindow(u"SpriteBench", kWidth, kHeight, 8, &context);
  cSurfaceHandle* prototype = nullptr;
  GetSurfacePrototype(&prototype, 32, 0, 0);
  cSurfaceHandle* surface = NewSurface();
  surface->Create(kWidth, kHeight, prototype);
  for (int y = 0; y < kHeight; y += 8) surface->FillRectColor(0, y, kWidth, 4, 0x00306090);
  korvex::SetWindowSurface(window, surface);
  korvex::AppWindowControl(window, 1, 0, kSprites + 1);
  const int32_t image =
      korvex::AddImage(context, kSize, kSize, 0, 0, 0, 0, kKey, 0, picture.data(), nullptr);
  std::vector<Mover> movers = Movers();
  std::vector<Sprite*> sprites;
  for (const Mover& m : movers) sprites.push_back(korvex::CreateSprite(window, m.x, m.y, image, 0, 0, 0, 0, 0));
  if (!image || sprites.back() == nullptr) {
    std::fprintf(stderr, "setup failed\n");
    return 0;
  }
  const double ms = MsPerFrame([&](int) {
    for (size_t i = 0; i < movers.size(); ++i) {
      movers[i].Step();
      korvex::SetSpritePosition(window, sprites[i], movers[i].x, movers[i].y, image);
    }
    korvex::EraseSprites(window);
    korvex::CommitSprites(window);
    korvex::DrawSprites(window);
    korvex::ClearUpdateRects(window);
  });
  korvex::DestroyAppWindow(window);
  DeleteSurface(surface);
  korvex::FreeAppContext(context);
  return ms;
}

double Sdl(const std::vector<uint32_t>& picture) {
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface* background = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_XRGB8888);
  for (int y = 0; y < kHeight; y += 8) {
    SDL_Rect band{0, y, kWidth, 4};
    SDL_FillRect(background, &band, 0x00906030);
  }
  SDL_BlitSurface(background, nullptr, screen, nullptr);
  SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.data()), kSize, kSize, 32,
                                                           kSize * 4, SDL_PIXELFORMAT_XRGB8888);
  SDL_SetColorKey(sprite, SDL_TRUE, kKey);
  std::vector<Mover> movers = Movers();
  std::vector<SDL_Rect> drawn(movers.size());
  for (size_t i = 0; i < movers.size(); ++i) drawn[i] = SDL_Rect{movers[i].x, movers[i].y, kSize, kSize};
  const double ms = MsPerFrame([&](int) {
    for (SDL_Rect r : drawn) {
      SDL_Rect to = r;
      SDL_BlitSurface(background, &r, screen, &to);
    }
    for (size_t i = 0; i < movers.size(); ++i) {
      movers[i].Step();
      drawn[i] = SDL_Rect{movers[i].x, movers[i].y, kSize, kSize};
      SDL_Rect to = drawn[i];
      SDL_BlitSurface(sprite, nullptr, screen, &to);
    }
  });
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(background);
  SDL_FreeSurface(screen);
  return ms;
}

}  // namespace

int main() {
  const std::vector<uint32_t> picture = Picture();
  const double sdl = Sdl(picture);
  const double ours = Ours(picture);
  std::printf("%d sprites %dx%d over %dx%d, 32 bits, erase + commit + draw per frame\n", kSprites, kSize, kSize,
              kWidth, kHeight);
  std::printf("  ours  %8.3f ms/frame\n  SDL2  %8.3f ms/frame\n  ours / SDL2 = %.2f (goal: at most 1.5)\n", ours,
              sdl, sdl > 0 ? ours / sdl : 0.0);
  return 0;
}
