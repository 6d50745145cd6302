// Windows and messages: classes per module, the creation sequence, texts and
// words, destruction order, Send and Post across threads, the pump, timers on
// the manual clock, window DCs.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

// Drives the window layer through its Win32-style calls and checks which messages arrive, in what
// order and with what values. The window procedures turn messages into short text lines in a
// shared vector, RecordingProc in seen and PaintingProc in painted, and the tests compare these
// with the expected lines. The fixture registers the recording class before each test, then drains
// the queue, removes the class and resets the clock. Tests clear the vector once their windows
// exist when creation lines would get in the way.
std::vector<std::string> seen;
// What RecordingProc returns from WM_CREATE. Setting it to -1 makes creation fail; SetUp puts it
// back to 0.
LRESULT createAnswer = 0;

// Names a window by the id Make gave it, since handle values can't be written into an expected
// list.
std::string Name(HWND w) { return std::to_string(GetWindowLongPtrW(w, GWLP_ID)); }

// Messages without a case here leave no line, so expected lists hold only these six kinds.
// WM_CREATE and WM_USER answer for themselves; the rest go on to DefWindowProcW.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      seen.push_back("create " + Name(window) + " " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
      return createAnswer;
    }
    // lParam packs the new client width in its low word and the height in its high word.
    case WM_SIZE:
      seen.push_back("size " + Name(window) + " " + std::to_string(LOWORD(lParam)) + "x" +
                     std::to_string(HIWORD(lParam)));
      break;
    case WM_DESTROY: seen.push_back("destroy " + Name(window)); break;
    case WM_NCDESTROY: seen.push_back("ncdestroy " + Name(window)); break;
    case WM_TIMER: seen.push_back("timer " + std::to_string(wParam)); break;
    // The doubled value proves to a sender that the answer came from this procedure: 21 gives 42.
    case WM_USER: seen.push_back("user " + std::to_string(wParam)); return static_cast<LRESULT>(wParam * 2);
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Made-up module handles; the tests use them only to tell one module from another.
HINSTANCE Module(uintptr_t n) { return reinterpret_cast<HINSTANCE>(n); }

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    createAnswer = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    // Room for two 8-byte words, at offsets 0 and 8.
    wc.cbWndExtra = 16;
    wc.hInstance = Module(0x1000);
    wc.lpszClassName = u"Recording";
    RegisterClassW(&wc);
  }
  void TearDown() override {
    // Messages still queued on this thread would otherwise turn up in the next test.
    PumpMessages();
    // A class with living windows can't be unregistered, so each test destroys its windows before
    // it ends.
    UnregisterClassW(u"Recording", Module(0x1000));
    ResetClock();
  }
  // The id travels in the menu argument and is read back through GWLP_ID. Neither style used here
  // has a border, so client and window sizes are equal.
  HWND Make(int id, HWND parent = nullptr, int width = 30, int height = 20) {
    return CreateWindowExW(0, u"Recording", u"title", parent ? WS_CHILD : 0, 1, 2, width, height, parent,
                           reinterpret_cast<HMENU>(intptr_t{id}), Module(0x1000), nullptr);
  }
};

TEST_F(Windows, ClassesBelongToTheirModule) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = Module(0x1000);
  wc.lpszClassName = u"Recording";
  EXPECT_EQ(RegisterClassW(&wc), 0);  // taken for that module
  wc.hInstance = Module(0x2000);
  EXPECT_NE(RegisterClassW(&wc), 0);  // another module may use the name
  // Module 0x3000 never registered the name, so the two registrations by other modules don't help
  // it.
  EXPECT_EQ(CreateWindowExW(0, u"Recording", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, Module(0x3000), nullptr),
            nullptr);
  HWND other = CreateWindowExW(0, u"Recording", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, Module(0x2000), nullptr);
  // The procedure shows which of the two classes was picked: module 0x2000's own, not the
  // fixture's RecordingProc.
  EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  // A class whose windows are alive stays.
  EXPECT_FALSE(UnregisterClassW(u"Recording", Module(0x2000)));
  DestroyWindow(other);
  EXPECT_TRUE(UnregisterClassW(u"Recording", Module(0x2000)));
  EXPECT_FALSE(UnregisterClassW(u"Recording", Module(0x2000)));
}

TEST_F(Windows, CreationSizeAndDestructionOrder) {
  HWND parent = Make(1, nullptr, 50, 40);
  HWND child = Make(2, parent);
  HWND grandchild = Make(3, child);
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), child);
  // The size goes from 30x20 to 7x8, which gives the single "size 2 7x8" line below.
  MoveWindow(child, 5, 6, 7, 8, TRUE);
  MoveWindow(child, 9, 9, 7, 8, TRUE);  // no size change, no WM_SIZE
  RECT r;
  GetWindowRect(grandchild, &r);
  // Screen positions add up along the parents: the top window at 1, the child moved to 9, the
  // grandchild at 1 inside it, so 11.
  EXPECT_EQ(r.left, 1 + 9 + 1);
  EXPECT_EQ(r.top, 2 + 9 + 2);
  // WM_DESTROY runs from the parent down and WM_NCDESTROY from the innermost window up, so a
  // parent hears WM_DESTROY while its children still exist.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(seen, (std::vector<std::string>{"create 1 50x40", "size 1 50x40", "create 2 30x20", "size 2 30x20",
                                            "create 3 30x20", "size 3 30x20", "size 2 7x8", "destroy 1",
                                            "destroy 2", "destroy 3", "ncdestroy 3", "ncdestroy 2",
                                            "ncdestroy 1"}));
  // Refusing WM_CREATE must give a null handle and also leave no half-made window in the count.
  createAnswer = -1;
  EXPECT_EQ(Make(4), nullptr);
  EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(Windows, TextsAndWords) {
  HWND w = Make(1);
  char16_t buffer[8];
  EXPECT_EQ(GetWindowTextW(w, buffer, 8), 5);
  EXPECT_EQ(std::u16string(buffer), u"title");
  SetWindowTextW(w, u"a longer text");
  EXPECT_EQ(GetWindowTextLengthW(w), 13);
  EXPECT_EQ(GetWindowTextW(w, buffer, 8), 7);  // cut to the room
  EXPECT_EQ(std::u16string(buffer), u"a longe");
  SetWindowTextW(w, nullptr);
  EXPECT_EQ(GetWindowTextLengthW(w), 0);
  // The return value is the previous one, 0 on a new window.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), -5);
  EXPECT_EQ(SetWindowLongPtrW(w, 8, 77), 0);  // window words: 16 bytes
  EXPECT_EQ(GetWindowLongPtrW(w, 8), 77);
  // An 8-byte read at offset 9 would end at 17, past the 16 bytes.
  EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);  // beyond the words
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_ID), 1);
  DestroyWindow(w);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0);
}

TEST_F(Windows, PostFromAnyThreadAndSendAcrossThreads) {
  HWND w = Make(1);
  seen.clear();
  std::thread poster([&] {
    for (WPARAM i = 1; i <= 3; ++i) PostMessageW(w, WM_USER, i, 0);
  });
  // After the join all three posts are queued, and no other thread can touch seen while it is
  // read.
  poster.join();
  EXPECT_TRUE(seen.empty());  // only the owner's pump delivers
  EXPECT_EQ(PumpMessages(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"user 1", "user 2", "user 3"}));

  // A send from another thread waits until the owner pumps, and gets the answer.
  std::atomic<LRESULT> answer{0};
  std::thread sender([&] { answer = SendMessageW(w, WM_USER, 21, 0); });
  MSG msg;
  // The sender is blocked until this thread handles its message, so joining first would deadlock.
  // Peeking runs waiting sends even with PM_NOREMOVE. Zero can mean "no answer yet" because the
  // real answer is 42.
  while (answer == 0) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::yield();
  }
  sender.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(SendMessageW(w, WM_USER, 5, 0), 10);  // the owner's own send is direct
  DestroyWindow(w);
  EXPECT_FALSE(PostMessageW(w, WM_USER, 1, 0));
}

// A message range includes both its ends; a window filter passes only that
// window's messages; what is left stays queued in order.
TEST_F(Windows, PeekTakesOnlyMessagesInItsRangeAndWindow) {
  HWND w = Make(1), other = Make(2);
  PostMessageW(w, WM_USER + 2, 1, 0);
  PostMessageW(other, WM_USER + 1, 2, 0);
  PostMessageW(w, WM_USER, 3, 0);
  PostMessageW(w, WM_USER + 1, 4, 0);
  MSG msg{};
  std::vector<WPARAM> taken;
  while (PeekMessageW(&msg, w, WM_USER + 1, WM_USER + 2, PM_REMOVE)) taken.push_back(msg.wParam);
  // Message 2 belongs to the other window and message 3 lies below the range, so both stay queued.
  EXPECT_EQ(taken, (std::vector<WPARAM>{1, 4}));
  // A null window lets messages for either window through.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_EQ(msg.hwnd, other);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 2, PM_REMOVE));
  DestroyWindow(w);
  DestroyWindow(other);
}

TEST_F(Windows, TimersFireOnTheManualClockOncePerPump) {
  SetManualClock(1000);
  HWND w = Make(1);
  seen.clear();
  SetTimer(w, 7, 100, nullptr);
  SetTimer(w, 8, 0, nullptr);
  // A 0 ms timer is due at every pump; firing it once per pump is what lets the pump return.
  EXPECT_EQ(PumpMessages(), 1);  // the 0 ms timer only
  AdvanceClock(99);
  PumpMessages();
  // The clock now stands at 1100, exactly 100 ms after the start, so timer 7 fires, ahead of timer
  // 8.
  AdvanceClock(1);
  PumpMessages();
  KillTimer(w, 8);
  // Two and a half periods pass for timer 7, yet one pump gives one message; missed periods are
  // not made up.
  AdvanceClock(250);
  PumpMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"timer 8", "timer 8", "timer 7", "timer 8", "timer 7"}));
  DestroyWindow(w);
  AdvanceClock(1000);
  EXPECT_EQ(PumpMessages(), 0);  // timers go with their window
}

TEST_F(Windows, WindowDCsDrawOnTheScreenOverTheClient) {
  HWND w = CreateWindowExW(0, u"Recording", nullptr, WS_OVERLAPPEDWINDOW, 10, 20, 40, 60, nullptr, nullptr,
                           Module(0x1000), nullptr);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  // The client begins inside the 4-pixel frame, and below the caption as well.
  EXPECT_EQ(origin.x, 10 + 4);
  EXPECT_EQ(origin.y, 20 + 4 + kCaptionHeight);
  HDC dc = GetDC(w);
  SetPixel(dc, 3, 2, RGB(1, 2, 3));
  ReleaseDC(w, dc);
  EXPECT_EQ(GetScreenPixel(origin.x + 3, origin.y + 2), RGB(1, 2, 3));
  // A new DC reads the pixel back, so it lives on the screen and not in the released DC.
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(1, 2, 3));
  SetPixel(dc, 32, 0, RGB(9, 9, 9));  // outside the 32-pixel-wide client: not drawn
  EXPECT_EQ(GetScreenPixel(origin.x + 32, origin.y), 0u);
  ReleaseDC(w, dc);
  DestroyWindow(w);
  // TearDown leaves the display alone, so the test resets it itself.
  ResetDisplay();
}

}  // namespace

namespace {

// Frames, menus and painting from the invalid area.
std::vector<std::string> painted;

// The erase line records the clip box of the DC passed in wParam, which shows how much of the
// window is about to be erased.
LRESULT PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT box{};
    GetClipBox(reinterpret_cast<HDC>(wParam), &box);
    painted.push_back("erase " + std::to_string(box.left) + "," + std::to_string(box.top) + "," +
                      std::to_string(box.right) + "," + std::to_string(box.bottom));
    // Nonzero tells the caller that the background is done.
    return 1;
  }
  if (message == WM_SIZE)
    painted.push_back("size " + std::to_string(LOWORD(static_cast<uintptr_t>(lParam))) + "x" +
                      std::to_string(HIWORD(static_cast<uintptr_t>(lParam))));
  return DefWindowProcW(window, message, wParam, lParam);
}

// Stands outside the fixture, so it registers and removes its own class, under a null module.
TEST(WindowFrames, FramesMenusAndPainting) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintingProc;
  wc.lpszClassName = u"Painting";
  RegisterClassW(&wc);
  RECT r{0, 0, 100, 50};
  // Grows a client rectangle to the window rectangle around it: 4 pixels on each side, with the
  // caption and menu bar added on top.
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, 0);
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.top, -4 - kCaptionHeight - kMenuBarHeight);
  EXPECT_EQ(r.right, 104);
  EXPECT_EQ(r.bottom, 54);

  painted.clear();
  HWND w = CreateWindowExW(0, u"Painting", nullptr, WS_CAPTION, 0, 0, 50, 40, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(painted, (std::vector<std::string>{"size 48x20"}));  // 1-pixel borders and the caption
  // The menu bar takes 19 of the 20 client rows, and the change is reported through WM_SIZE.
  EXPECT_TRUE(SetMenu(w, reinterpret_cast<HMENU>(uintptr_t{5})));
  EXPECT_EQ(painted.back(), "size 48x1");
  SetMenu(w, nullptr);

  InvalidateRect(w, nullptr, FALSE);
  const RECT a{2, 3, 5, 6}, b{10, 1, 12, 4};
  // One request with erase is enough: the whole pending area is erased, not just this rectangle.
  InvalidateRect(w, &a, TRUE);
  painted.clear();
  PAINTSTRUCT ps{};
  RECT pending{};
  EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));
  // Sends WM_ERASEBKGND before it returns, so the erase line is already there.
  HDC dc = BeginPaint(w, &ps);
  EXPECT_EQ(ps.rcPaint.right, 48);  // the whole client, invalidated first
  EXPECT_EQ(painted, (std::vector<std::string>{"erase 0,0,48,20"}));
  EndPaint(w, &ps);
  EXPECT_NE(dc, nullptr);
  EXPECT_FALSE(GetUpdateRect(w, &pending, FALSE));

  InvalidateRect(w, &a, FALSE);
  // The paint rectangle is the box around both areas: left and top are the smaller of 2 and 10,
  // and of 3 and 1; right and bottom the larger of 5 and 12, and of 6 and 4.
  InvalidateRect(w, &b, FALSE);
  painted.clear();
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  EXPECT_TRUE(painted.empty());  // no erase asked for
  EXPECT_EQ(ps.rcPaint.left, 2);
  EXPECT_EQ(ps.rcPaint.top, 1);
  EXPECT_EQ(ps.rcPaint.right, 12);
  EXPECT_EQ(ps.rcPaint.bottom, 6);
  DestroyWindow(w);
  UnregisterClassW(u"Painting", nullptr);
}

}  // namespace
