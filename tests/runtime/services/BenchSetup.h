// The window shared by the service benchmarks.
#pragma once

#include "platform/display/Display.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppContexts.h"
#include "runtime/services/AppWindow.h"
#include "runtime/surface/SurfaceLayer.h"

inline platform::LRESULT BenchWindowProc(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) {
  return korvex::AppWindowProcW(w, m, wp, lp);
}

// A screen with room for the client and its frame, the surface thread, a
// context (display mode `mode` unless -1) and a kind-1 window whose client
// is width x height.
inline AppWindow* OpenBenchWindow(const char16_t* class_name, int width, int height, int mode, AppContext** context) {
  platform::SetScreenFormat(width + 64, height + 64, 32);
  InitSurfaceThread();
  platform::WNDCLASSW wc{};
  wc.lpfnWndProc = BenchWindowProc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = class_name;
  platform::RegisterClassW(&wc);
  *context = korvex::CreateAppContext(nullptr, nullptr);
  if (mode != -1) korvex::SetAppDisplayMode(*context, mode);
  AppWindowParams p{};
  p.size = kAppWindowParamsSize;
  p.width = p.max_width = -width;
  p.height = p.max_height = -height;
  p.class_name = reinterpret_cast<uintptr_t>(class_name);
  p.kind = 1;
  return korvex::CreateAppWindowW(*context, &p);
}
