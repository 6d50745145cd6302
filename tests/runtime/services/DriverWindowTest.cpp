// A window whose surface comes from the fixture display-driver module, through
// libkorvex.so's exports: rectangles and polylines draw through the facade,
// refreshes present the frame and purge the context's cached image copies.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvex/KorvexOrdinals.h"
#include "platform/clock/Clock.h"
#include "platform/modules/Modules.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/UpdateRects.h"
#include "runtime/surface/SurfaceHandle.h"

using namespace platform;

namespace {

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return korvex_ord_1070(window, message, wParam, lParam);
}

constexpr const char16_t* kClass = u"KorvexDriverWindow";
constexpr uint32_t kPen = 0x123456;

class DriverWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetManualClock(100000);
    korvex_ord_594();
    const std::string folder = std::string(FIXTURE_DIR);
    SetOwnModulePathOverride((folder + "/libkorvex.so").c_str());
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);

    context_ = korvex_ord_2(nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    // A display-driver module for 32 bits: the mode word carries 0x10.
    ASSERT_EQ(korvex_ord_3(context_, 0x18), 0x18u);
    module_ = dlopen((folder + "/tzm2d3d9.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module_, nullptr);
    log_ = reinterpret_cast<const char* (*)()>(dlsym(module_, "FixtureLog"));
    clear_ = reinterpret_cast<void (*)()>(dlsym(module_, "FixtureClearLog"));

    AppWindowParams p{};
    p.size = kAppWindowParamsSize;
    p.width = p.height = -64;
    p.style = WS_OVERLAPPEDWINDOW;
    p.class_name = reinterpret_cast<uintptr_t>(kClass);
    p.max_width = p.max_height = -64;
    p.cursor = 1;
    p.kind = 1;
    window_ = korvex_ord_1080(context_, &p);
    ASSERT_GT(reinterpret_cast<uintptr_t>(window_), 2u);

    cSurfaceHandle* prototype = nullptr;
    ASSERT_EQ(korvex_ord_172(&prototype, 32, 4, 5), 1);
    surface_ = korvex_ord_173();
    ASSERT_NE(korvex_ord_372(surface_, 64, 64, prototype), nullptr);
    ASSERT_EQ(korvex_ord_573(surface_), 4);
    ASSERT_EQ(korvex_ord_32(window_, surface_), 1);
    korvex_ord_37(window_, kPen, 0, 3);
    TakeLog();
  }
  void TearDown() override {
    if (context_) korvex_ord_4(context_);
    if (surface_) korvex_ord_174(surface_);
    if (module_) dlclose(module_);
    korvex_ord_984();
    SetOwnModulePathOverride(nullptr);
    korvex_ord_461();
    UnregisterClassW(kClass, nullptr);
    ResetClock();
  }

  std::string TakeLog() {
    std::string text = log_();
    clear_();
    return text;
  }

  AppContext* context_ = nullptr;
  AppWindow* window_ = nullptr;
  cSurfaceHandle* surface_ = nullptr;
  void* module_ = nullptr;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
};

// Rectangles become the four border fills of the pen's width in its colour,
// polylines one line per segment; no DC is asked for and nothing is listed.
TEST_F(DriverWindow, RectanglesAndPolylinesDrawThroughTheFacade) {
  const std::string colour = std::to_string(kPen);
  const RECT r{10, 20, 30, 40};
  korvex_ord_48(window_, &r);
  EXPECT_EQ(TakeLog(), "9.FillRectColor(10,20,20,3," + colour + ")\n9.FillRectColor(10,20,3,20," + colour +
                           ")\n9.FillRectColor(10,37,20,3," + colour + ")\n9.FillRectColor(27,20,3,20," + colour +
                           ")\n");
  const int16_t inclusive[4] = {10, 20, 29, 39};
  korvex_ord_44(window_, inclusive);
  EXPECT_EQ(TakeLog(), "9.FillRectColor(10,20,20,3," + colour + ")\n9.FillRectColor(10,20,3,20," + colour +
                           ")\n9.FillRectColor(10,37,20,3," + colour + ")\n9.FillRectColor(27,20,3,20," + colour +
                           ")\n");

  const POINT points[] = {{1, 2}, {50, 2}, {-5, 60}};
  korvex_ord_45(window_, points, 2);
  EXPECT_EQ(TakeLog(), "9.DrawLine(1,2,50,2,3," + colour + ")\n9.DrawLine(50,2,-5,60,3," + colour + ")\n");
  korvex_ord_45(window_, points, 0);
  EXPECT_EQ(TakeLog(), "");
  EXPECT_EQ(korvex_ord_52(window_)->count, 0);
}

// A refresh presents the frame (after the sync wait when asked) and lets the
// image copies unused for more than 10 s go.
TEST_F(DriverWindow, RefreshPresentsAndPurgesTheImageCache) {
  std::vector<uint8_t> pixels(16 * 16 * 4, 0x40);
  const int32_t image = korvex_ord_162(context_, 16, 16, 0, 0, 0, 0, 0, 0, pixels.data(), nullptr);
  ASSERT_GT(image, 0);
  korvex_ord_62(window_);  // the first purge only notes its time
  EXPECT_EQ(TakeLog(), "9.PresentFrame()\n");
  ASSERT_NE(korvex_ord_981(context_, image), nullptr);
  TakeLog();

  AdvanceClock(6000);
  EXPECT_EQ(korvex_ord_31(window_, 10, 0x8, 0), 1u);
  korvex_ord_62(window_);
  EXPECT_EQ(TakeLog(), "9.WaitForSync()\n9.PresentFrame()\n");  // the copy is 6 s old: kept

  AdvanceClock(4500);
  korvex_ord_62(window_);
  EXPECT_EQ(TakeLog(), "9.WaitForSync()\n9.PresentFrame()\n9.Delete()\n");
  TakeLog();
  // Switched off, a refresh does nothing at all.
  korvex_ord_63(window_, 0);
  korvex_ord_62(window_);
  EXPECT_EQ(TakeLog(), "");
}

}  // namespace
