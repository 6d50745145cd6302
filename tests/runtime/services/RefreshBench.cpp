// Refreshing a 1024 x 768 32-bit window: the whole area and 100 scattered
// 64 x 64 rectangles, each against memcpy of the same bytes, in one run,
// timed in turns (BenchTiming.h). Prints median ms per frame and the median
// of the per-round ratios memcpy time / ours (goal for the whole area: at
// least 0.8).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSetup.h"
#include "BenchTiming.h"
#include "platform/display/Display.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppContexts.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/services/WindowPainting.h"
#include "runtime/services/WindowSurfaces.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"

using namespace platform;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kRounds = 9;
// A quarter of a second of frames in a row per round, as a program would
// refresh (see SpriteBench.cpp).
constexpr double kRoundMs = 250;

void Row(const char* what, const bench::Turns& turns, bench::Goal goal) {
  const double ratio = turns.MedianRatio(1, 0);
  std::printf("%-16s %8.3f ms/frame, memcpy %8.3f ms, ratio %.2f   %s\n", what, turns.MedianMs(0), turns.MedianMs(1),
              ratio, goal.Verdict(ratio).c_str());
}

}  // namespace

int main() {
  AppContext* context = nullptr;
  AppWindow* window = OpenBenchWindow(u"RefreshBench", kWidth, kHeight, -1, &context);
  cSurfaceHandle* prototype = nullptr;
  GetSurfacePrototype(&prototype, 32, 0, 0);
  cSurfaceHandle* surface = NewSurface();
  surface->Create(kWidth, kHeight, prototype);
  surface->FillColor(0x00336699);
  korvex::SetWindowSurface(window, surface);

  std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 1), to(from.size());
  std::mt19937 random(1);
  std::vector<RECT> rects;
  for (int i = 0; i < 100; ++i) {
    const LONG x = LONG(random() % (kWidth - 64)), y = LONG(random() % (kHeight - 64));
    rects.push_back(RECT{x, y, x + 64, y + 64});
  }
  std::printf("%d x %d window, 32 bits; %d rounds in turns, medians of processor time\n", kWidth, kHeight, kRounds);
  const bench::Turns whole = bench::TimeInTurns(
      {[&] {
         korvex::AddUpdateRect(window, nullptr);
         korvex::RefreshAppWindow(window);
       },
       [&] { std::memcpy(to.data(), from.data(), from.size()); }},
      kRounds, kRoundMs);
  Row("whole area:", whole, bench::Goal::AtLeast(0.8));
  const bench::Turns scattered = bench::TimeInTurns(
      {[&] {
         for (const RECT& r : rects) korvex::AddUpdateRect(window, &r);
         korvex::RefreshAppWindow(window);
       },
       [&] {
         for (const RECT& r : rects)
           for (LONG y = r.top; y < r.bottom; ++y)
             std::memcpy(to.data() + (size_t(y) * kWidth + r.left) * 4, from.data() + (size_t(y) * kWidth + r.left) * 4,
                         64 * 4);
       }},
      kRounds, kRoundMs);
  Row("100 x 64x64:", scattered, bench::Goal::None());
  korvex::ReleaseWindowSurface(window);
  DeleteSurface(surface);
  korvex::FreeAppContext(context);
  ExitSurfaceThread();
  return 0;
}
