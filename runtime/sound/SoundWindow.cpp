/*
 * Keeps a small visible window outside the virtual screen and hands its activation on.
 * RegisterSoundWindowClass must succeed before CreateSoundWindow, which finds the class by name,
 * and SoundWindowProc then receives the messages. HiddenCorner supplies the position at creation
 * and again after a display change, so both follow the same rule.
 */
#include "runtime/sound/SoundWindow.h"

#include "platform/windows/Window.h"

namespace korvex {
namespace {

using namespace platform;

// The virtual screen's top-left corner, less the offset.
POINT HiddenCorner() {
  // With a second monitor on the left the virtual screen can start at x = -1920; the window then
  // starts at -1970 and ends at -1960.
  return POINT{GetSystemMetrics(SM_XVIRTUALSCREEN) - kSoundWindowOffset,
               GetSystemMetrics(SM_YVIRTUALSCREEN) - kSoundWindowOffset};
}

}  // namespace

bool RegisterSoundWindowClass() {
  // The text must equal kSoundWindowClass, by which the window is created.
  static const char16_t name[] = u"SoundMgr_SoundClass";
  WNDCLASSW wc{};
  wc.style = kSoundClassStyle;
  wc.lpfnWndProc = SoundWindowProc;
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0;
}

HWND CreateSoundWindow() {
  const POINT at = HiddenCorner();
  return CreateWindowExA(kWsExToolWindow, kSoundWindowClass, nullptr, WS_VISIBLE, at.x, at.y, kSoundWindowSize,
                         kSoundWindowSize, nullptr, nullptr, nullptr, nullptr);
}

LRESULT SoundWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Activation by a mouse click has another code and gets the default handling.
  if (message == kWmActivate && LOWORD(wparam) == kWaActive) {
    // The window never keeps the activation: it goes to the next window.
    if (HWND next = GetWindow(window, GW_HWNDNEXT)) {
      SetFocus(next);
      return 0;
    }
  } else if (message == kWmDisplayChange) {
    const POINT at = HiddenCorner();
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace korvex
