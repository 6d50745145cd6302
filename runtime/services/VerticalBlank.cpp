// ALGORITHM: frames keep at least 5 ms apart; a frame that follows the last
// within 20 ms polls the scan line (1 ms sleeps, 40 polls at most) until the
// beam has passed the window's bottom or wrapped, and falls back to a
// blocking vertical-blank wait when the line cannot be read or stands still.
#include <algorithm>

#include "platform/clock/Clock.h"
#include "platform/directdraw/DirectDraw.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/WindowPainting.h"

namespace korvex {
namespace {

using namespace platform;

constexpr DWORD kMinFrameSpacing = 5;   // ms
constexpr DWORD kCloseFrame = 20;       // ms: closer frames wait for the beam
constexpr int kMaxPolls = 40;
constexpr DWORD kBlankLine = 32000;     // the line "vertical blank in progress" counts as

void PollBeam(IDirectDraw4* draw, DWORD target) {
  DWORD previous = 0;
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    if (poll > 0) Sleep(1);
    DWORD line = 0;
    const HRESULT result = draw->GetScanLine(&line);
    if (result == DDERR_VERTICALBLANKINPROGRESS) {
      line = kBlankLine;
    } else if (FAILED(result) || line == 0xFFFFFFFF || (poll > 0 && line == previous)) {
      draw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
      return;
    }
    if (line >= target || line < previous) return;
    previous = line;
  }
}

}  // namespace

void WaitForBeam(AppWindow* window) {
  AppContext* context = window->context;
  if (context && context->direct_draw) {
    RECT r{};
    GetWindowRect(window->window, &r);
    const LONG target = std::clamp<LONG>(r.bottom, 0, GetSystemMetrics(SM_CYSCREEN));
    const DWORD elapsed = timeGetTime() - window->last_frame_time;
    if (elapsed < kMinFrameSpacing) Sleep(kMinFrameSpacing - elapsed);
    if (elapsed < kCloseFrame) PollBeam(context->direct_draw, static_cast<DWORD>(target));
  }
  window->last_frame_time = timeGetTime();
}

}  // namespace korvex
