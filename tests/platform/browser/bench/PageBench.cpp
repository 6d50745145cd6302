// One page through the engine as a host shows it: loaded from a file (its
// scripts run), its timers pumped three times, laid out at 800 x 600 and
// drawn once into a memory surface.
// Prints "<seconds> <peak resident MB> <script errors> <longest pump s>
// <longest host call s> <share>" on one line (the view's destruction is
// one of the host calls); the bench script runs one
// process per page. Not a test. A pump is a call that may run the page's
// scripts (navigate, which loads a page that is not --pumped, completions,
// timers); the longest host call is that of the others (view size, page
// height, draw). The
// share is the engine's part of the host's time after the load, over a
// window of pumps 10 ms apart lasting 2 s or five times the longest pump,
// whichever is longer (a page may hold one pump 5 s and then wait).
// With --pumped the load completes at pumps, as under a host's message
// loop: the driver calls the engine's scheduled completion until the load
// is done.
// With --rounds N the page is navigated to and stopped after one pump, N
// times over, before its last load; the fetch threads still running two
// seconds after the rounds are printed as a seventh figure.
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
  void ScriptError(const platform::browser::ScriptError& error) override {
    if (++errors <= 3) std::fprintf(stderr, "script error: %s\n", error.message.substr(0, 200).c_str());
  }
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
  double longestPump = 0, longestCall = 0, engineAfterLoad = 0;
  size_t threadsLeft = 0;
  // Times one host call into the engine.
  auto call = [&](bool pump, auto&& f) {
    auto callStart = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - callStart).count();
    (pump ? longestPump : longestCall) = std::max(pump ? longestPump : longestCall, s);
    return s;
  };
  auto start = std::chrono::steady_clock::now();
  auto loaded = start;
  double seconds = 0, share = 0;
  {
    auto engine = std::make_shared<BrowserEngine>(&listener);
    call(false, [&] { engine->SetViewSize(kWidth, kHeight); });
    for (int round = 0; round < rounds; ++round) {
      call(true, [&] { engine->Navigate(path, false); });
      call(true, [&] { engine->CompletePending(); });
      call(false, [&] { engine->Stop(); });
    }
    if (rounds > 0) {
      for (int waited = 0; waited < 200 && FetchJob::Running() > 0; ++waited) Sleep(10);
      threadsLeft = FetchJob::Running();
    }
    call(true, [&] { engine->Navigate(path, false); });
    while (pumped && engine->pending()) call(true, [&] { engine->CompletePending(); });
    loaded = std::chrono::steady_clock::now();
    auto page = engine->current();
    if (!page || listener.failed) {
      std::fprintf(stderr, "%s did not load\n", path);
      return 1;
    }
    double longestTimerPump = 0;
    for (int pump = 0; pump < 3; ++pump) {
      Sleep(10);
      double s = call(true, [&] { engine->RunTimers(); });
      engineAfterLoad += s;
      longestTimerPump = std::max(longestTimerPump, s);
    }
    // The first layout and drawing show the page: they are left out of the share.
    double showing = call(false, [&] { page->ScrollHeight(); });
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = MakeDibSurface(dc, kWidth, kHeight, &bits);
    showing += call(false, [&] { page->Draw(dc, RECT{0, 0, kWidth, kHeight}); });
    DeleteDC(dc);
    DeleteObject(bitmap);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double window = std::max(2.0, 5 * longestTimerPump);
    auto since = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - loaded).count() - showing;
    };
    while (since() < window) {
      Sleep(10);
      double s = call(true, [&] { engine->RunTimers(); });
      engineAfterLoad += s;
      longestTimerPump = std::max(longestTimerPump, s);
    }
    share = engineAfterLoad / since();
    // Closing the view is a host call too, whatever the page still does.
    call(false, [&] {
      page.reset();
      engine.reset();
    });
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.2f %.0f %d %.2f %.2f %.2f", seconds, usage.ru_maxrss / 1024.0, listener.errors, longestPump,
              longestCall, share);
  if (rounds > 0) std::printf(" %zu", threadsLeft);
  std::printf("\n");
  return 0;
}
