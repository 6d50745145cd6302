// One page through the engine as a host shows it: loaded from a file (its
// scripts run), its timers pumped three times, laid out at 800 x 600 and
// drawn once into a memory surface.
// Prints "<seconds> <peak resident MB> <script errors>" on one line; the
// bench script runs one process per page. Not a test.
// With --pumped the load completes at pumps, as under a host's message
// loop: the driver calls the engine's scheduled completion until the load
// is done, and prints the longest call's seconds as a fourth figure.
// With --rounds N the page is navigated to and stopped after one pump, N
// times over, and the fetch threads still running two seconds later are
// printed as a fifth figure.
// Usage: browser_page_bench [--pumped | --rounds N] PAGE.html
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DibSurface.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/clock/Clock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;
using namespace platform::browser;

namespace {

class QuietListener final : public EngineListener {
 public:
  int errors = 0;
  bool failed = false;
  void BeforeNavigate(const std::string&, bool*) override {}
  void DownloadBegin() override {}
  void ProgressChange(int32_t, int32_t) override {}
  void StatusTextChange(const std::string&) override {}
  void TitleChange(const std::string&) override {}
  void NavigateError(const std::string&, int32_t) override { failed = true; }
  void DocumentComplete(const std::string&) override {}
  int ShowMessage(const std::string&, uint32_t) override { return 1; }
  void ScriptError(const platform::browser::ScriptError&) override { ++errors; }
  bool pumped = false;
  bool ScheduleCompletion() override { return pumped; }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc == 4 && std::string(argv[1]) == "--rounds" ? std::atoi(argv[2]) : 0;
  const bool pumped = (argc == 3 && std::string(argv[1]) == "--pumped") || rounds > 0;
  if (argc != 2 && !pumped) {
    std::fprintf(stderr, "usage: %s [--pumped | --rounds N] PAGE.html\n", argv[0]);
    return 2;
  }
  const char* path = argv[argc - 1];
  constexpr int kWidth = 800, kHeight = 600;
  QuietListener listener;
  listener.pumped = pumped;
  double longestPump = 0;
  size_t threadsLeft = 0;
  auto start = std::chrono::steady_clock::now();
  {
    auto engine = std::make_shared<BrowserEngine>(&listener);
    engine->SetViewSize(kWidth, kHeight);
    for (int round = 0; round < rounds; ++round) {
      engine->Navigate(path, false);
      auto pumpStart = std::chrono::steady_clock::now();
      engine->CompletePending();
      engine->Stop();
      longestPump = std::max(longestPump,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - pumpStart).count());
    }
    if (rounds > 0) {
      for (int waited = 0; waited < 200 && FetchJob::Running() > 0; ++waited) Sleep(10);
      threadsLeft = FetchJob::Running();
    }
    engine->Navigate(path, false);
    while (pumped && engine->pending()) {
      auto pumpStart = std::chrono::steady_clock::now();
      engine->CompletePending();
      longestPump = std::max(longestPump,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - pumpStart).count());
    }
    auto page = engine->current();
    if (!page || listener.failed) {
      std::fprintf(stderr, "%s did not load\n", path);
      return 1;
    }
    for (int pump = 0; pump < 3; ++pump) {
      Sleep(10);
      engine->RunTimers();
    }
    page->ScrollHeight();
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = MakeDibSurface(dc, kWidth, kHeight, &bits);
    page->Draw(dc, RECT{0, 0, kWidth, kHeight});
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.2f %.0f %d", seconds, usage.ru_maxrss / 1024.0, listener.errors);
  if (pumped) std::printf(" %.2f", longestPump);
  if (rounds > 0) std::printf(" %zu", threadsLeft);
  std::printf("\n");
  return 0;
}
