/*
 * Windows of the test class send their messages to a procedure that writes selected ones to the
 * shared g_seen as text, then hands them to the library's procedure. Each test starts with the
 * shared globals reset, the class registered and a new context, from which the helpers make
 * windows. Teardown frees that context and pumps messages before it resets the platform state and
 * expects no window to be left.
 */
#include "ServicesFixture.h"

#include "platform/clock/Clock.h"
#include "platform/directdraw/DirectDraw.h"
#include "platform/display/Display.h"

using namespace platform;

std::vector<std::string> g_seen;
LRESULT g_create_answer = 0;
void (*g_on_destroy)(HWND window) = nullptr;

namespace {

LRESULT TestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_seen.push_back("create");
      // A nonzero answer returns at once, so the library's procedure doesn't see this WM_CREATE; 0
      // falls through to it.
      if (g_create_answer) return g_create_answer;
      break;
    case WM_SIZE:
      // The width is in the low word and the height in the high word: 0x00300040 is recorded as
      // "size 64x48".
      g_seen.push_back("size " + std::to_string(LOWORD(static_cast<uintptr_t>(lParam))) + "x" +
                       std::to_string(HIWORD(static_cast<uintptr_t>(lParam))));
      break;
    case WM_DESTROY:
      g_seen.push_back("destroy " + std::to_string(reinterpret_cast<uintptr_t>(window)));
      if (g_on_destroy) g_on_destroy(window);
      break;
    case WM_KEYDOWN: g_seen.push_back("keydown " + std::to_string(wParam)); break;
    default:
      if (message >= WM_APP) g_seen.push_back("app " + std::to_string(message) + " " + std::to_string(wParam));
      break;
  }
  return korvex::AppWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Values from 0 to 0x10 count as no record, so null fails this test too.
bool IsRecord(const AppWindow* window) { return reinterpret_cast<uintptr_t>(window) > 0x10; }

void ServicesTest::SetUp() {
  g_seen.clear();
  g_create_answer = 0;
  g_on_destroy = nullptr;
  WNDCLASSW wc{};
  wc.lpfnWndProc = TestProc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = kTestClass;
  RegisterClassW(&wc);
  context_ = korvex::CreateAppContext(nullptr, nullptr);
  ASSERT_NE(context_, nullptr);
}

void ServicesTest::TearDown() {
  korvex::FreeAppContext(context_);
  PumpMessages();
  ResetDirectDraw();
  ResetClock();
  ResetDisplay();
  EXPECT_EQ(WindowCount(), 0u);
}

AppWindowParams ServicesTest::Params(int32_t width, int32_t height, int32_t kind, uint32_t kind_flags) const {
  AppWindowParams p{};
  p.size = kAppWindowParamsSize;
  p.width = width;
  p.height = height;
  p.style = kStyle;
  p.title = reinterpret_cast<uintptr_t>(u"test");
  p.class_name = reinterpret_cast<uintptr_t>(kTestClass);
  // A negative size is also its own maximum, so -64 gives a maximum of -64, while 100 gets 10000.
  p.max_width = width < 0 ? width : 10000;
  p.max_height = height < 0 ? height : 10000;
  p.cursor = 1;
  p.background = 1;
  p.kind = kind;
  p.kind_flags = kind_flags;
  return p;
}

AppWindow* ServicesTest::Make(const AppWindowParams& params) { return korvex::CreateAppWindowW(context_, &params); }

AppWindow* ServicesTest::MakeClient(int32_t width, int32_t height, int32_t max_width, int32_t max_height) {
  // Only the size is negated here; the maxima are stored with the sign the caller gave.
  AppWindowParams p = Params(-width, -height);
  p.max_width = max_width;
  p.max_height = max_height;
  return Make(p);
}
