// Sprites and the playfield through libkorvex.so's thunks on a window the
// host makes; the window's end takes its remaining sprites with it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KorvexHost.h"
#include "platform/windows/Window.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/SpriteDrawing.h"
#include "runtime/services/Sprites.h"
#include "runtime/surface/SurfaceHandle.h"

using namespace platform;

// UndefinedBehaviorSanitizer keeps records of its own for the calls it
// checks through the module's exports, which LeakSanitizer then counts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libubsan.so\n"; }

namespace {

#define ORD(n) host.Get<decltype(korvex_ord_##n)>(n)

KorvexHost* g_host = nullptr;
std::vector<int32_t> g_operations;
std::vector<uint8_t> g_mask;

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_host->Get<decltype(korvex_ord_1070)>(1070)(window, message, wParam, lParam);
}

// A context (display mode `mode` unless -1) and a kind-1 64 x 64 window of
// a class registered here, both made through the thunks; null on failure.
AppWindow* OpenWindow(KorvexHost& host, const char16_t* class_name, int32_t mode, AppContext** context) {
  g_host = &host;
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = class_name;
  RegisterClassW(&wc);
  *context = ORD(2)(nullptr, nullptr);
  if (!*context) return nullptr;
  if (mode != -1) ORD(3)(*context, mode);
  AppWindowParams p{};
  p.size = kAppWindowParamsSize;
  p.width = p.height = p.max_width = p.max_height = -64;
  p.style = WS_OVERLAPPEDWINDOW;
  p.class_name = reinterpret_cast<uintptr_t>(class_name);
  p.kind = 1;
  AppWindow* window = ORD(1080)(*context, &p);
  return reinterpret_cast<uintptr_t>(window) > 2 ? window : nullptr;
}

uintptr_t Callback(Sprite*, int32_t operation, uintptr_t) {
  g_operations.push_back(operation);
  return operation == 4 ? reinterpret_cast<uintptr_t>(g_mask.data()) : 0;
}

TEST(SpriteExports, AHostPlacesSpritesOverAPlayfield) {
  g_operations.clear();
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  AppContext* context = nullptr;
  AppWindow* window = OpenWindow(host, u"KorvexSpriteHost", -1, &context);
  ASSERT_NE(window, nullptr);

  ASSERT_EQ(ORD(102)(window, 0, 0, 128, 64, 3), 1);
  ASSERT_EQ(ORD(105)(window, 0, 40, 127, 40, 1), 1);  // plane 0, row 40
  g_mask.assign(44 + 2 * 8, 0xFF);
  const int32_t head[6] = {44, 16, 8, 2, 0, 0};
  std::memcpy(g_mask.data(), head, sizeof head);

  Sprite* a = ORD(81)(window, 10, 0, 26, 8, 2, 0, 0, 0, 7, reinterpret_cast<uintptr_t>(&Callback));
  Sprite* b = ORD(74)(window, 50, 50, 999, 1, 0, 0, 0, 8);  // no such image: 1 x 1
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ORD(819)(window, -1, 0), b);  // layer 1 before layer 2
  EXPECT_EQ(ORD(77)(window, a), 7u);
  ORD(68)(window, 1);
  EXPECT_EQ(ORD(110)(window, a, 0, 10, 33, 0.0f, 1.0f, 1.0f, 0, 0), 1);  // rows 33..40
  EXPECT_EQ(ORD(110)(window, a, 0, 10, 32, 0.0f, 1.0f, 1.0f, 0, 0), 0);
  EXPECT_EQ(ORD(110)(window, a, 0, 10, 33, 0.0f, 1.0f, 1.0f, 0, 1), 0);  // plane 1 is clear
  EXPECT_EQ(g_operations, (std::vector<int32_t>{4, 4, 4}));  // the mask comes from the callback each time
  ORD(91)(window, b, 5);
  EXPECT_EQ(ORD(90)(window, b), 5);
  EXPECT_EQ(ORD(819)(window, -1, 0), a);
  ORD(80)(window, b);
  EXPECT_EQ(ORD(822)(window, -1, 0), a);

  // The overlap lists through the array exports.
  Sprite* c = ORD(81)(window, 20, 4, 30, 12, 2, 0, 0, 0, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ORD(1091)(&a->overlaps, c), 0);
  EXPECT_EQ(ORD(1091)(&a->overlaps, window), -1);
  EXPECT_EQ(ORD(326)(&c->overlaps, 0), a);
  for (int32_t index : {1, -1, 1000}) EXPECT_EQ(ORD(1092)(&a->overlaps, index), nullptr);
  ORD(80)(window, c);
  EXPECT_EQ(a->overlaps.count, 0);

  // Bank images stamped by number: solid where not transparent.
  const uint32_t key = 0x00FF00FF;
  const uint32_t pixels[8] = {1, key, 1, 1, key, 1, key, 1};
  const int32_t image = ORD(162)(context, 4, 2, 0, 0, 0, 0, key, 0, pixels, nullptr);
  ASSERT_NE(image, 0);
  ORD(104)(window, 0);
  ORD(106)(window, image, 60, 10, 2);  // plane 0 cleared, plane 1 set
  ORD(107)(window, image, 80, 10);
  // Whatever the bank calls solid lands in plane 1, and only there.
  const auto* mask = reinterpret_cast<const uint8_t*>(ORD(171)(context, image, 0));
  ASSERT_NE(mask, nullptr);
  int32_t solid = 0;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const int32_t expect = mask[44 + 2 * y] >> x & 1;
      solid += expect;
      EXPECT_EQ(ORD(108)(window, 60 + x, 10 + y, 1), expect) << x << "," << y;
      EXPECT_EQ(ORD(108)(window, 60 + x, 10 + y, 0), 0);
      EXPECT_EQ(ORD(108)(window, 80 + x, 10 + y, 1), expect) << x << "," << y;  // within six rows of the top
    }
  EXPECT_GT(solid, 0);

  ORD(14)(window);  // the window's end destroys sprite a
  EXPECT_EQ(g_operations.back(), 3);
  ORD(4)(context);
}

// Frames, area saves, pastes, searches and the window-record accessors, all
// through the thunks on a 32-bit memory window surface.
TEST(SpriteExports, AHostRunsFramesAndSearches) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  AppContext* context = nullptr;
  AppWindow* window = OpenWindow(host, u"KorvexSpriteFrameHost", 8, &context);
  ASSERT_NE(window, nullptr);
  cSurfaceHandle* prototype = nullptr;
  ORD(172)(&prototype, 32, 0, 0);
  cSurfaceHandle* surface = ORD(173)();
  ASSERT_NE(ORD(372)(surface, 64, 64, prototype), nullptr);
  ORD(445)(surface, 0);
  ASSERT_EQ(ORD(32)(window, surface), 1);
  const auto at = [&](int32_t x, int32_t y) {
    uint32_t c = 0;
    ORD(554)(surface, x, y, &c);
    return c & 0xFFFFFF;
  };

  const uint32_t key = 0x00FF00FF, ink = 0x00804020;  // native 0x00RRGGBB in the bank
  const uint32_t pixels[8] = {0x204080, 0x204080, 0x204080, key, 0x204080, 0x204080, 0x204080, 0x204080};
  const int32_t image = ORD(162)(context, 4, 2, 0, 0, 0, 0, key, 0, pixels, nullptr);
  ASSERT_NE(image, 0);
  Sprite* s = ORD(74)(window, 10, 10, image, 0, 0, 0, 0x9, 5);
  ASSERT_NE(s, nullptr);
  const auto frame = [&] {
    ORD(59)(window);
    ORD(61)(window);
    ORD(60)(window);
  };
  frame();
  EXPECT_EQ(at(10, 10), ink);
  EXPECT_EQ(at(13, 10), 0u);  // transparent
  ORD(75)(window, s, 30, 20, image);
  frame();
  EXPECT_EQ(at(10, 10), 0u);
  EXPECT_EQ(at(30, 20), ink);

  // Searches and masks.
  EXPECT_EQ(ORD(70)(window, nullptr, -1, 33, 21, 0), s);
  EXPECT_EQ(ORD(70)(window, nullptr, -1, 34, 21, 0), nullptr);
  EXPECT_EQ(ORD(73)(window, nullptr, -1, 34, 21, 3, 3, 0), s);
  Sprite* other = ORD(74)(window, 0, 0, image, 0, 0, 0, 0x1, 6);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(ORD(71)(window, other, image, 31, 21, 0.0f, 1.0f, 1.0f, 0, 0), s);
  uintptr_t list[6] = {};
  EXPECT_EQ(ORD(72)(window, other, list, image, 31, 21, 0.0f, 1.0f, 1.0f, 0), 1);
  EXPECT_EQ(list[0], reinterpret_cast<uintptr_t>(s));
  EXPECT_EQ(list[1], 5u);
  EXPECT_EQ(ORD(92)(window, s, 0, 0), ORD(171)(context, image, 0));
  EXPECT_EQ(ORD(989)(window, s, 0, 0), ORD(171)(context, image, 0));

  // Area saves and pastes.
  AreaSave save{};
  EXPECT_EQ(ORD(65)(window, &save, 0, 0, 7, 7), 0);
  ORD(167)(window, image, 0, 0, 2);  // opaque: the keyed pixel is drawn too
  EXPECT_EQ(at(3, 0), key);
  ORD(64)(window, &save);
  EXPECT_EQ(at(3, 0), 0u);
  ORD(66)(&save.surface);
  EXPECT_EQ(save.surface, nullptr);

  // The window-record accessors.
  cSurfaceImplementation* implementation = ORD(576)(window);
  EXPECT_EQ(implementation, surface->implementation);
  EXPECT_EQ(ORD(754)(window, nullptr), nullptr);
  EXPECT_EQ(ORD(576)(window), nullptr);
  EXPECT_EQ(ORD(754)(window, implementation), implementation);
  EXPECT_EQ(ORD(548)(window), window->mode_word);
  ASSERT_EQ(ORD(102)(window, 0, 0, 64, 64, 1), 1);
  ORD(114)(window, 7, 3);
  EXPECT_EQ(ORD(475)(window), 7);

  ORD(14)(window);
  ORD(174)(surface);
  ORD(4)(context);
}

}  // namespace
