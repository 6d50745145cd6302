// One page in the browser control as the browser object shows it: a
// 1000 x 2000 control, the page loaded from a file or an http(s) URL (its
// scripts run), then 3 s of the page's timers on the manual clock and
// whatever other threads still send it.
//   grab PAGE OUT.ppm  draws the page as the object's image grab does (page
//                      overflow hidden, the view drawn at the window's size)
//                      and writes it as a binary PPM, printing "drawn in N ms":
//                      the real time of the load and of the drawing;
//   call PAGE NAME     prints the text the page's function NAME() returns;
//   wait PAGE NAME MS  in place of the 3 s, runs the page's timers at the pace
//                      of real time, asking NAME() every 100 ms, until it
//                      answers a text that begins with "done" or MS ms have
//                      passed; prints its last answer.
// Exits 1 when the page did not load, the drawing failed or the call failed;
// 2 on a wrong command line. scripts/show-page.sh, scripts/compare-pages.sh
// and scripts/compare-suites.sh run it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "DibSurface.h"
#include "halvane2/BrowserControl.h"
#include "halvane2/VuvIWindow.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/Text.h"
#include "platform/browser/net/Fetch.h"
#include "platform/clock/Clock.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 2000;  // the first 2,000 px of the page
constexpr DWORD kTimersMs = 3000;  // as long as the browser's virtual time runs a case
constexpr DWORD kStepMs = 10;
constexpr auto kQuiet = std::chrono::milliseconds(150);
constexpr auto kSettle = std::chrono::seconds(3);

// Lets the page's timers run for kTimersMs of clock time, then pumps until no
// message has come for kQuiet of real time (at most kSettle): work done on
// other threads, such as fetches, reaches the page as messages.
void RunPage() {
  SetManualClock(GetTickCount());
  for (DWORD t = 0; t < kTimersMs; t += kStepMs) {
    AdvanceClock(kStepMs);
    PumpMessages();
  }
  const auto start = std::chrono::steady_clock::now();
  auto last = start;
  for (auto now = start; now - last < kQuiet && now - start < kSettle; now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    AdvanceClock(2);
    if (PumpMessages() > 0) last = std::chrono::steady_clock::now();
  }
}

bool WritePpm(const char* path, const unsigned char* bits, int32_t width, int32_t height) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  const int32_t pitch_bytes = (width * 3 + 3) & ~3;
  std::string row(static_cast<size_t>(width) * 3, '\0');
  for (int32_t y = 0; y < height; ++y) {
    const unsigned char* source = bits + static_cast<size_t>(height - 1 - y) * pitch_bytes;  // bottom-up
    for (int32_t x = 0; x < width; ++x) {
      row[x * 3] = static_cast<char>(source[x * 3 + 2]);
      row[x * 3 + 1] = static_cast<char>(source[x * 3 + 1]);
      row[x * 3 + 2] = static_cast<char>(source[x * 3]);
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  return std::fclose(out) == 0;
}

// Steps 3-7 of the object's grab, into a memory surface instead of the
// runtime's: overflow hidden, the view drawn at the window's size.
bool Grab(halvane2::BrowserControl& control, const char* outPath, std::chrono::steady_clock::duration loading) {
  const auto start = std::chrono::steady_clock::now();
  control.SetOverflow(1);
  IViewObject* view = control.PageView();
  if (!view) return false;
  RECT frame{};
  GetWindowRect(control.WindowHandle(), &frame);
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = MakeDibSurface(dc, width, height, &bits);
  const RECT bounds{0, 0, width, height};
  const HRESULT drawn = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  view->Release();
  control.RestoreOverflow();
  const auto took = loading + (std::chrono::steady_clock::now() - start);
  std::printf("drawn in %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  const bool ok = SUCCEEDED(drawn) && bits && WritePpm(outPath, static_cast<const unsigned char*>(bits), width, height);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return ok;
}

// NAME()'s text, or why the call failed.
std::string Answer(halvane2::BrowserControl& control, const char* name, bool* ok) {
  const std::u16string function = browser::Utf16(name);
  *ok = control.CallFunction(function.c_str(), u"", halvane2::kCallText) == halvane2::kCallText;
  if (!*ok) return "(call failed: " + std::to_string(control.lastError()) + ")";
  const char16_t* text = control.lastText();
  return text ? browser::Utf8(text) : "";
}

bool Call(halvane2::BrowserControl& control, const char* name) {
  bool ok = false;
  std::printf("%s\n", Answer(control, name, &ok).c_str());
  return ok;
}

// The manual clock follows real time here, so that a fetch answered on
// another thread takes as long against the page's timers as in a browser.
bool Wait(halvane2::BrowserControl& control, const char* name, DWORD limit_ms) {
  constexpr DWORD kAskEveryMs = 100;
  SetManualClock(GetTickCount());
  const auto start = std::chrono::steady_clock::now();
  DWORD clock_ms = 0;
  DWORD next_ask_ms = 0;
  bool ok = false;
  std::string answer;
  while (true) {
    const auto real = std::chrono::steady_clock::now() - start;
    const auto real_ms = static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(real).count());
    if (real_ms > clock_ms) {
      AdvanceClock(real_ms - clock_ms);
      clock_ms = real_ms;
    }
    if (PumpMessages() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (clock_ms >= next_ask_ms) {
      answer = Answer(control, name, &ok);
      if (answer.rfind("done", 0) == 0) break;
      next_ask_ms = clock_ms + kAskEveryMs;
    }
    if (clock_ms >= limit_ms) break;
  }
  std::printf("%s\n", answer.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 4 ? argv[1] : "";
  if (!(argc == 4 && (mode == "grab" || mode == "call")) && !(argc == 5 && mode == "wait")) {
    std::fprintf(stderr, "usage: %s grab PAGE OUT.ppm | call PAGE FUNCTION | wait PAGE FUNCTION MS\n", argv[0]);
    return 2;
  }
  OleInitialize(nullptr);
  RegisterBrowserControlClass();
  halvane2::RegisterVuvIClass(halvane2::HalvaneModule());
  SetNavigationCompletion(NavigationCompletion::Synchronous);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"PageDriverHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, u"PageDriverHost", u"", 0, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  int status = 1;
  {
    halvane2::BrowserControl control;
    if (host && control.Create(host, 0x54300000, 103, 0, 0, 0, kWidth, kHeight)) {
      // A URL as it is; a file by its full path, which the control reads.
      const std::string where = browser::UrlScheme(argv[2]).empty() ? std::filesystem::absolute(argv[2]).string()
                                                                     : std::string(argv[2]);
      const std::u16string page = browser::Utf16(where);
      const auto start = std::chrono::steady_clock::now();
      control.LoadURL(page.c_str());
      PumpMessages();
      const auto loading = std::chrono::steady_clock::now() - start;
      if (mode != "wait") RunPage();
      if (control.NavigationError() != 0) {
        std::fprintf(stderr, "%s did not load\n", argv[2]);
      } else if (mode == "wait" ? Wait(control, argv[3], static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)))
                 : mode == "grab" ? Grab(control, argv[3], loading)
                                  : Call(control, argv[3])) {
        status = 0;
      }
      control.Destroy();
    }
  }
  if (host) DestroyWindow(host);
  PumpMessages();
  OleUninitialize();
  return status;
}
