// The services through libkorvex.so's ordinal thunks, as a host drives them:
// a context, a window of the host's class, a surface, a frame refreshed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KorvexHost.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/surface/SurfaceHandle.h"

using namespace platform;

namespace {

KorvexHost* g_host = nullptr;

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_host->Get<decltype(korvex_ord_1070)>(1070)(window, message, wParam, lParam);
}

// The host's window class, and the parameters of a kind-1 window of it with a
// square client and area.
void RegisterHostClass(const char16_t* name) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

AppWindowParams HostWindow(const char16_t* class_name, int32_t side) {
  AppWindowParams p{};
  p.size = kAppWindowParamsSize;
  p.width = p.height = -side;
  p.style = WS_OVERLAPPEDWINDOW;
  p.class_name = reinterpret_cast<uintptr_t>(class_name);
  p.max_width = p.max_height = -side;
  p.kind = 1;
  return p;
}

TEST(ServicesExports, AHostMakesAWindowAndRefreshesAFrame) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  g_host = &host;
  EXPECT_EQ(host.Get<decltype(korvex_ord_11)>(11)(), 196888u);
  RECT screen{};
  host.Get<decltype(korvex_ord_227)>(227)(&screen);
  EXPECT_GT(screen.right, 0);

  RegisterHostClass(u"KorvexExportsHost");

  AppContext* context = host.Get<decltype(korvex_ord_2)>(2)(nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(host.Get<decltype(korvex_ord_3)>(3)(context, 8), 8u);
  AppWindowParams p = HostWindow(u"KorvexExportsHost", 32);
  p.cursor = 1;
  AppWindow* window = host.Get<decltype(korvex_ord_1080)>(1080)(context, &p);
  ASSERT_GT(reinterpret_cast<uintptr_t>(window), 2u);
  HWND hwnd = host.Get<decltype(korvex_ord_18)>(18)(window);
  EXPECT_EQ(host.Get<decltype(korvex_ord_15)>(15)(hwnd), window);

  // A 32-bit surface made through the facade's exports.
  host.Get<decltype(korvex_ord_594)>(594)();
  cSurfaceHandle* prototype = nullptr;
  host.Get<decltype(korvex_ord_172)>(172)(&prototype, 32, 0, 0);
  cSurfaceHandle* surface = host.Get<decltype(korvex_ord_173)>(173)();
  ASSERT_NE(host.Get<decltype(korvex_ord_372)>(372)(surface, 32, 32, prototype), nullptr);
  host.Get<decltype(korvex_ord_445)>(445)(surface, 0x000000FF);
  EXPECT_EQ(host.Get<decltype(korvex_ord_32)>(32)(window, surface), 1);

  HDC dc = host.Get<decltype(korvex_ord_27)>(27)(window);
  ASSERT_NE(dc, nullptr);
  host.Get<decltype(korvex_ord_51)>(51)(window, 4, 4, 8, 8);
  EXPECT_EQ(host.Get<decltype(korvex_ord_52)>(52)(window)->count, 1);
  host.Get<decltype(korvex_ord_62)>(62)(window);
  EXPECT_EQ(GetPixel(dc, 5, 5), 0x000000FFu);
  EXPECT_NE(GetPixel(dc, 9, 9), 0x000000FFu);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(GetScreenPixel(origin.x + 7, origin.y + 7), 0x000000FFu);  // the frame is on the screen
  EXPECT_NE(GetScreenPixel(origin.x + 8, origin.y + 7), 0x000000FFu);
  // A drawing service through its thunk, then the next frame.
  host.Get<decltype(korvex_ord_43)>(43)(window, 0, 0, 1, 1, 0x0000FF00);
  host.Get<decltype(korvex_ord_62)>(62)(window);
  EXPECT_EQ(GetScreenPixel(origin.x + 1, origin.y + 1), 0x0000FF00u);

  host.Get<decltype(korvex_ord_14)>(14)(window);
  EXPECT_FALSE(IsWindow(hwnd));
  host.Get<decltype(korvex_ord_4)>(4)(context);
  host.Get<decltype(korvex_ord_174)>(174)(surface);
  host.Get<decltype(korvex_ord_461)>(461)();
  g_host = nullptr;
}

// The palette exports reach the windows: a new context palette handle is
// selected into a mode-3 window; full screen needs a window surface.
TEST(ServicesExports, PaletteHandlesReachTheWindows) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  g_host = &host;
  RegisterHostClass(u"KorvexPaletteHost");
  AppContext* context = host.Get<decltype(korvex_ord_2)>(2)(nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(host.Get<decltype(korvex_ord_3)>(3)(context, 3), 3u);
  const AppWindowParams p = HostWindow(u"KorvexPaletteHost", 16);
  AppWindow* window = host.Get<decltype(korvex_ord_1080)>(1080)(context, &p);
  ASSERT_GT(reinterpret_cast<uintptr_t>(window), 2u);

  struct {
    WORD version, count;
    PALETTEENTRY entries[256];
  } grey{0x300, 256, {}};
  for (int i = 0; i < 256; ++i) grey.entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  HPALETTE handle = CreatePalette(reinterpret_cast<LOGPALETTE*>(&grey));
  EXPECT_EQ(host.Get<decltype(korvex_ord_121)>(121)(context, handle), 1);
  EXPECT_EQ(window->selected_palette, handle);
  EXPECT_EQ(host.Get<decltype(korvex_ord_53)>(53)(window, 640, 480, 8), 0);
  EXPECT_EQ(host.Get<decltype(korvex_ord_53)>(53)(nullptr, 640, 480, 8), 0);
  EXPECT_EQ(host.Get<decltype(korvex_ord_54)>(54)(), 0);

  host.Get<decltype(korvex_ord_4)>(4)(context);
  UnregisterClassW(u"KorvexPaletteHost", nullptr);
  g_host = nullptr;
}

// Loading the library reads the screen: a child process scripts a 24-bit
// screen before loading, and a context asking for the default gets mode 4.
TEST(ServicesExportsDeathTest, LoadingChoosesTheModeFromTheScreen) {
  EXPECT_EXIT(
      {
        SetScreenFormat(640, 480, 24);
        KorvexHost host;
        AppContext* context = host.Get<decltype(korvex_ord_2)>(2)(nullptr, nullptr);
        std::_Exit(static_cast<int>(host.Get<decltype(korvex_ord_3)>(3)(context, 0)));
      },
      ::testing::ExitedWithCode(4), "");
}

}  // namespace
