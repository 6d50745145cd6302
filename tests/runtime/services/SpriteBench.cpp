// 500 moving 32 x 32 colour-keyed sprites over an 800 x 600 32-bit window:
// each frame moves every sprite, then erases, commits and draws, against SDL2
// restoring each sprite's background rectangle and colour-key blitting it at
// its new place, in one run. Frames of both are timed in turns (BenchTiming.h);
// prints median ms per frame and the median of the per-round ratios ours /
// SDL2 (goal: at most 1.5).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSetup.h"
#include "BenchTiming.h"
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

constexpr int kWidth = 800, kHeight = 600, kSprites = 500, kSize = 32, kRounds = 9;
// Each round runs a quarter of a second of frames in a row, as a program
// would: shorter turns charge each side for refetching what the other
// evicted from the caches.
constexpr double kRoundMs = 250;
constexpr uint32_t kKey = 0x00FF00FF;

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

// Our window with its sprites; Frame() moves, erases, commits and draws them.
class OurScene {
 public:
  explicit OurScene(const std::vector<uint32_t>& picture) : movers_(Movers()) {
    window_ = OpenBenchWindow(u"SpriteBench", kWidth, kHeight, 8, &context_);
    cSurfaceHandle* prototype = nullptr;
    GetSurfacePrototype(&prototype, 32, 0, 0);
    surface_ = NewSurface();
    surface_->Create(kWidth, kHeight, prototype);
    for (int y = 0; y < kHeight; y += 8) surface_->FillRectColor(0, y, kWidth, 4, 0x00306090);
    korvex::SetWindowSurface(window_, surface_);
    korvex::AppWindowControl(window_, 1, 0, kSprites + 1);
    image_ = korvex::AddImage(context_, kSize, kSize, 0, 0, 0, 0, kKey, 0, picture.data(), nullptr);
    for (const Mover& m : movers_) sprites_.push_back(korvex::CreateSprite(window_, m.x, m.y, image_, 0, 0, 0, 0, 0));
  }
  ~OurScene() {
    korvex::DestroyAppWindow(window_);
    DeleteSurface(surface_);
    korvex::FreeAppContext(context_);
  }
  bool ready() const { return image_ && sprites_.back() != nullptr; }

  void Frame() {
    for (size_t i = 0; i < movers_.size(); ++i) {
      movers_[i].Step();
      korvex::SetSpritePosition(window_, sprites_[i], movers_[i].x, movers_[i].y, image_);
    }
    korvex::EraseSprites(window_);
    korvex::CommitSprites(window_);
    korvex::DrawSprites(window_);
    korvex::ClearUpdateRects(window_);
  }

 private:
  AppContext* context_ = nullptr;
  AppWindow* window_ = nullptr;
  cSurfaceHandle* surface_ = nullptr;
  int32_t image_ = 0;
  std::vector<Mover> movers_;
  std::vector<Sprite*> sprites_;
};

// The same with SDL2: restore each sprite's background rectangle, then
// colour-key blit it at its new place.
class SdlScene {
 public:
  explicit SdlScene(const std::vector<uint32_t>& picture) : movers_(Movers()) {
    screen_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_XRGB8888);
    background_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_XRGB8888);
    for (int y = 0; y < kHeight; y += 8) {
      SDL_Rect band{0, y, kWidth, 4};
      SDL_FillRect(background_, &band, 0x00906030);
    }
    SDL_BlitSurface(background_, nullptr, screen_, nullptr);
    sprite_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.data()), kSize, kSize, 32, kSize * 4,
                                                 SDL_PIXELFORMAT_XRGB8888);
    SDL_SetColorKey(sprite_, SDL_TRUE, kKey);
    for (const Mover& m : movers_) drawn_.push_back(SDL_Rect{m.x, m.y, kSize, kSize});
  }
  ~SdlScene() {
    SDL_FreeSurface(sprite_);
    SDL_FreeSurface(background_);
    SDL_FreeSurface(screen_);
  }

  void Frame() {
    for (SDL_Rect r : drawn_) {
      SDL_Rect to = r;
      SDL_BlitSurface(background_, &r, screen_, &to);
    }
    for (size_t i = 0; i < movers_.size(); ++i) {
      movers_[i].Step();
      drawn_[i] = SDL_Rect{movers_[i].x, movers_[i].y, kSize, kSize};
      SDL_Rect to = drawn_[i];
      SDL_BlitSurface(sprite_, nullptr, screen_, &to);
    }
  }

 private:
  SDL_Surface* screen_;
  SDL_Surface* background_;
  SDL_Surface* sprite_;
  std::vector<Mover> movers_;
  std::vector<SDL_Rect> drawn_;
};

}  // namespace

int main() {
  const std::vector<uint32_t> picture = Picture();
  OurScene ours(picture);
  SdlScene sdl(picture);
  if (!ours.ready()) {
    std::fprintf(stderr, "setup failed\n");
    return 1;
  }
  const bench::Turns turns = bench::TimeInTurns({[&] { ours.Frame(); }, [&] { sdl.Frame(); }}, kRounds, kRoundMs);
  const double ratio = turns.MedianRatio(0, 1);
  std::printf("%d sprites %dx%d over %dx%d, 32 bits, erase + commit + draw per frame; %d rounds in turns, medians\n"
              "of processor time\n",
              kSprites, kSize, kSize, kWidth, kHeight, kRounds);
  std::printf("  ours  %8.3f ms/frame\n  SDL2  %8.3f ms/frame\n  ours / SDL2 = %.2f   %s\n", turns.MedianMs(0),
              turns.MedianMs(1), ratio, bench::Goal::AtMost(1.5).Verdict(ratio).c_str());
  return 0;
}
