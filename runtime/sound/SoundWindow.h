// The output's window: DirectSound's cooperative level needs a window, and
// without one from the host the output makes a small tool window of its own,
// kept just outside the virtual screen.
#pragma once

#include "platform/base/Types.h"

namespace korvex {

inline constexpr char kSoundWindowClass[] = "SoundMgr_SoundClass";
inline constexpr platform::UINT kWmActivate = 0x0006;
inline constexpr platform::UINT kWmDisplayChange = 0x007E;
inline constexpr platform::WPARAM kWaActive = 1;
inline constexpr platform::DWORD kWsExToolWindow = 0x80;
inline constexpr platform::UINT kSoundClassStyle = 0x28;
inline constexpr int kSoundWindowSize = 10;
inline constexpr int kSoundWindowOffset = 50;  // left of and above the virtual screen

// Registers the class; false when it cannot be.
bool RegisterSoundWindowClass();
// A visible tool window of the class, 10 x 10 at the virtual screen's
// top-left corner less 50 in each direction; null on failure.
platform::HWND CreateSoundWindow();
platform::LRESULT SoundWindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                  platform::LPARAM lparam);

}  // namespace korvex
