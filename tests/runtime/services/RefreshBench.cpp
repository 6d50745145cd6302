// Refreshing a 1024 x 768 32-bit window: the whole area and 100 scattered
// 64 x 64 rectangles, each against memcpy of the same bytes, in one run.
// Prints ms per frame and the ratio memcpy time / ours (goal for the whole
// area: at least 0.8). Each figure is the best of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSetup.h"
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

constexpr int kWidth = 1024, kHeight = 768, kFrames = 40;

constexpr int kRuns = 7;

template <typename Body>
double MsPerFrame(Body body) {
  return BestMsPerFrame(kRuns, kFrames, [&](int) { body(); });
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
  const double whole = MsPerFrame([&] {
    korvex::AddUpdateRect(window, nullptr);
    korvex::RefreshAppWindow(window);
  });
  const double whole_copy = MsPerFrame([&] { std::memcpy(to.data(), from.data(), from.size()); });

  std::mt19937 random(1);
  std::vector<RECT> rects;
  for (int i = 0; i < 100; ++i) {
    const LONG x = LONG(random() % (kWidth - 64)), y = LONG(random() % (kHeight - 64));
    rects.push_back(RECT{x, y, x + 64, y + 64});
  }
  const double scattered = MsPerFrame([&] {
    for (const RECT& r : rects) korvex::AddUpdateRect(window, &r);
    korvex::RefreshAppWindow(window);
  });
  const double scattered_copy = MsPerFrame([&] {
    for (const RECT& r : rects)
      for (LONG y = r.top; y < r.bottom; ++y)
        std::memcpy(to.data() + (size_t(y) * kWidth + r.left) * 4, from.data() + (size_t(y) * kWidth + r.left) * 4,
                    64 * 4);
  });
  std::printf("whole area:      %8.3f ms/frame, memcpy %8.3f ms, ratio %.2f (goal >= 0.8)\n", whole, whole_copy,
              whole_copy / whole);
  std::printf("100 x 64x64:     %8.3f ms/frame, memcpy %8.3f ms, ratio %.2f\n", scattered, scattered_copy,
              scattered_copy / scattered);
  korvex::ReleaseWindowSurface(window);
  DeleteSurface(surface);
  korvex::FreeAppContext(context);
  ExitSurfaceThread();
  return 0;
}
