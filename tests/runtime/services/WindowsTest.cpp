// Application windows: sizes and limits, moving and sizing, menus, cursors,
// control words, MDI frames and children, attached windows, other threads,
// the message-filter hook, and windows that go away at awkward moments.
#include <gtest/gtest.h>

#include <thread>

#include "platform/directdraw/DirectDraw.h"
#include "runtime/services/SpritePool.h"
#include "ServicesFixture.h"
#include "case_names.h"

using namespace platform;

namespace {

// The text logged in g_seen when this window is destroyed. It reads the record, so it must be
// built before the destruction.
std::string DestroyOf(const AppWindow* window) {
  return "destroy " + std::to_string(reinterpret_cast<uintptr_t>(window->window));
}

// A client rectangle starts at (0, 0), so its right and bottom are already the size; a window
// rectangle is in screen coordinates and needs the difference.
SIZE ClientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

SIZE WindowSizeOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// A frame of 4 pixels each side and an 18-pixel caption: 8 x 26.
constexpr LONG kFrameWidth = 8;
constexpr LONG kFrameHeight = 26;

// The first four numbers go into the parameters, the last four are expected. A negative number is
// a client size, a positive one the size of the whole window with its frame.
struct SizeCase {
  const char* name;
  int32_t width, height, max_width, max_height;
  LONG client_width, client_height, area_width, area_height;
};

// Second case: 400 - 8 = 392 and 300 - 26 = 274 for the client, 700 - 8 = 692 and 500 - 26 = 474
// for the area.
const SizeCase kSizes[] = {
    {"ClientSizeGivenNegated", -320, -200, -640, -480, 320, 200, 640, 480},
    {"WindowSizeAndWindowLimits", 400, 300, 700, 500, 392, 274, 692, 474},
};

class WindowSizes : public ServicesTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WindowSizes, ClientAndArea) {
  const SizeCase& c = GetParam();
  AppWindowParams p = Params(c.width, c.height);
  p.max_width = c.max_width;
  p.max_height = c.max_height;
  AppWindow* w = Make(p);
  ASSERT_TRUE(IsRecord(w));
  EXPECT_EQ(ClientOf(w->window).cx, c.client_width);
  EXPECT_EQ(ClientOf(w->window).cy, c.client_height);
  EXPECT_EQ(w->frame_width, kFrameWidth);
  EXPECT_EQ(w->frame_height, kFrameHeight);
  EXPECT_EQ(w->area_width, c.area_width);
  EXPECT_EQ(w->area_height, c.area_height);
  RECT area{};
  korvex::GetAppWindowArea(w, &area);
  EXPECT_EQ(area.right, c.area_width);
  // The record's address is kept in the window's extra bytes at offset 0, so the window class has
  // to reserve room for a pointer there.
  EXPECT_EQ(GetWindowLongPtrW(w->window, 0), reinterpret_cast<LONG_PTR>(w));
  EXPECT_EQ(korvex::FindAppWindow(w->window), w);
}

INSTANTIATE_TEST_SUITE_P(Examples, WindowSizes, ::testing::ValuesIn(kSizes), CaseName());

TEST_F(ServicesTest, GrowingBeyondTheAreaSnapsBackOnce) {
  AppWindow* w = MakeClient(320, 200, -400, -300);
  ASSERT_TRUE(IsRecord(w));
  // Dropped so that the comparison sees only the messages of the sizing call.
  g_seen.clear();
  korvex::SizeAppWindow(w, -600, -500);
  // The correction's own WM_SIZE passes through untouched, nested once.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"size 600x500", "size 400x300"}));
  EXPECT_EQ(ClientOf(w->window).cx, 400);
  EXPECT_EQ(WindowSizeOf(w->window).cy, 300 + kFrameHeight);
  // The sizing flag must not outlast the correction.
  EXPECT_EQ(w->kind_flags & kKindSizing, 0);

  // Limits are only ever lowered, to the area plus the frame: 5000 becomes 408 wide and 326 high,
  // while the height of 100 is already smaller and stays.
  MINMAXINFO info{};
  info.ptMaxSize = POINT{5000, 100};
  info.ptMaxTrackSize = POINT{5000, 5000};
  SendMessageW(w->window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, 400 + kFrameWidth);
  EXPECT_EQ(info.ptMaxSize.y, 100);
  EXPECT_EQ(info.ptMaxTrackSize.y, 300 + kFrameHeight);
}

TEST_F(ServicesTest, MovingAndSizingKeepWhatTheyAreToldTo) {
  AppWindowParams p = Params(-100, -80);
  p.x = 30;
  p.y = 40;
  AppWindow* w = Make(p);
  ASSERT_TRUE(IsRecord(w));
  korvex::SizeAppWindow(w, 0, 0);  // a client of 0 x 0
  EXPECT_EQ(WindowSizeOf(w->window).cx, kFrameWidth);
  EXPECT_EQ(WindowSizeOf(w->window).cy, kFrameHeight);
  // 0x8000 means keep this value. The positive 50 is the height of the whole window, so no frame
  // is added to it.
  korvex::SizeAppWindow(w, 0x8000, 50);
  EXPECT_EQ(WindowSizeOf(w->window).cx, kFrameWidth);
  EXPECT_EQ(WindowSizeOf(w->window).cy, 50);
  // The left edge stays at the 30 given at creation, and a move leaves the size alone.
  korvex::MoveAppWindow(w, 0x8000, 7);
  RECT r{};
  GetWindowRect(w->window, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(WindowSizeOf(w->window).cy, 50);
}

TEST_F(ServicesTest, MenusChangeTheFrameHeight) {
  AppWindow* w = MakeClient(100, 100, -100, -100);
  ASSERT_TRUE(IsRecord(w));
  // Not a real menu: the handle is only stored and compared.
  auto menu = reinterpret_cast<HMENU>(uintptr_t{0x600});
  EXPECT_EQ(korvex::SetAppWindowMenu(w, menu, 7), menu);
  // The menu bar lies outside the client area, so it counts towards the frame height. Size
  // calculations depend on that being kept up to date.
  EXPECT_EQ(w->frame_height, kFrameHeight + GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(GetMenu(w->window), menu);
  EXPECT_EQ(w->menu_value, 7u);
  korvex::SetAppWindowMenu(w, menu, 8);  // replacing keeps one bar
  EXPECT_EQ(w->frame_height, kFrameHeight + GetSystemMetrics(SM_CYMENU));
  korvex::SetAppWindowMenu(w, nullptr, 0);
  EXPECT_EQ(w->frame_height, kFrameHeight);
  EXPECT_EQ(GetMenu(w->window), nullptr);
}

TEST_F(ServicesTest, CursorsAndNestedWaits) {
  AppWindow* w = MakeClient(10, 10, -10, -10);
  ASSERT_TRUE(IsRecord(w));
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  auto own = reinterpret_cast<HCURSOR>(uintptr_t{0x4321});
  EXPECT_EQ(w->cursor, arrow);
  // The previous cursor is returned, and the new one is shown at once without waiting for a mouse
  // move.
  EXPECT_EQ(korvex::SetAppWindowCursor(w, own), arrow);
  EXPECT_EQ(GetCursor(), own);
  // Waits are counted: after two begins the first end still shows the wait cursor, and only the
  // second brings the window's own cursor back.
  korvex::BeginWaitCursor(w);
  korvex::BeginWaitCursor(w);
  EXPECT_EQ(GetCursor(), wait);
  korvex::EndWaitCursor(w);
  EXPECT_EQ(GetCursor(), wait);
  korvex::EndWaitCursor(w);
  EXPECT_EQ(GetCursor(), own);
  korvex::EndWaitCursor(w);  // depth 0: nothing
  EXPECT_EQ(w->cursor, own);
  // The low word 1 means the arrow, whatever the high bits.
  EXPECT_EQ(korvex::SetAppWindowCursor(w, reinterpret_cast<HCURSOR>(uintptr_t{0x70001})), own);
  EXPECT_EQ(w->cursor, arrow);
  // With the shown cursor cleared, the arrow can only come from the window's answer to the mouse
  // move.
  SetCursor(nullptr);
  SendMessageW(w->window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(GetCursor(), arrow);
}

// Sprites a pool has room for.
uint32_t Room(const AppWindow* w) {
  // Looks at the first free block only, so it gives the full room just while the free space is in
  // one piece, as in a new pool. A window without a pool has room for 0.
  return w->sprite_pool ? w->sprite_pool->first_free->size / korvex::kSpriteBlockBytes : 0;
}

TEST_F(ServicesTest, ControlWords) {
  AppWindow* big = Make(Params(-10, -10, 1));
  AppWindow* plain = Make(Params(-10, -10, 0));
  ASSERT_TRUE(IsRecord(big) && IsRecord(plain));
  EXPECT_EQ(Room(big), 399u);
  EXPECT_EQ(Room(plain), 0u);
  EXPECT_NE(big->update_list, nullptr);
  EXPECT_EQ(plain->update_list, nullptr);

  // Word 1 gives the window a pool of the asked number of blocks. One block holds no sprite, so 10
  // leave room for 9.
  EXPECT_EQ(korvex::AppWindowControl(plain, 1, 0, 10), 1u);
  EXPECT_EQ(Room(plain), 9u);
  SpritePool* kept = plain->sprite_pool;
  EXPECT_EQ(korvex::AppWindowControl(plain, 1, 0, 0), 0u);         // below 1
  EXPECT_EQ(korvex::AppWindowControl(plain, 1, 0, INT32_MAX), 0u);  // size beyond 32 bits
  // The refused requests must leave the old pool in place, not free it first.
  EXPECT_EQ(plain->sprite_pool, kept);

  // The flags hold 16 bits, so 0x12345 is cut to 0x2345. They sit in the context that both windows
  // share, not in the window, and are therefore reset further down.
  EXPECT_EQ(korvex::AppWindowControl(plain, 2, 0x12345, 0), 1u);
  EXPECT_EQ(context_->state_flags, 0x2345);
  EXPECT_EQ(korvex::AppWindowControl(plain, 4, 0, 0), 0x2345u);
  context_->state_flags = 0;
  EXPECT_EQ(korvex::AppWindowControl(plain, 10, 0x11, 0), 1u);
  EXPECT_EQ(korvex::AppWindowControl(plain, 9, 0, 0), 0x11u);
  for (int type : {3, 5, 6, 7, 8}) EXPECT_EQ(korvex::AppWindowControl(plain, type, 0, 0), 1u) << type;
  EXPECT_EQ(korvex::AppWindowControl(nullptr, 3, 0, 0), 0u);
}

TEST_F(ServicesTest, WaitingForTheBlankAttachesTheDisplayObjectOnce) {
  AppWindow* w = MakeClient(10, 10, -10, -10);
  ASSERT_TRUE(IsRecord(w));
  SetDirectDrawFailures(false, false, true);  // no fourth interface
  // Waiting for the blank needs the display object. If that cannot be had, only the wait flag is
  // dropped and 0x2 is kept; the half-made object is released, so none is left alive.
  korvex::AppWindowControl(w, 10, kWindowWaitVerticalBlank | 0x2, 0);
  EXPECT_EQ(w->window_flags, 0x2);
  EXPECT_EQ(LiveDirectDrawObjects(), 0);
  SetDirectDrawFailures(false, false, false);
  korvex::AppWindowControl(w, 10, kWindowWaitVerticalBlank, 0);
  // The word replaces the flags and does not add to them: 0x2 is gone.
  EXPECT_EQ(w->window_flags, kWindowWaitVerticalBlank);
  korvex::AppWindowControl(w, 10, kWindowWaitVerticalBlank, 0);
  // One creation for the failed attempt and one for the successful one; the third call finds the
  // object in the context and uses it again.
  EXPECT_EQ(CountDirectDrawCalls("create"), 2);
  EXPECT_NE(context_->direct_draw, nullptr);
  korvex::FreeAppContext(context_);
  // The context is already freed, so the fixture must not be left holding its address.
  context_ = nullptr;
  EXPECT_EQ(LiveDirectDrawObjects(), 0);
}

TEST_F(ServicesTest, MdiFrameAndChild) {
  AppWindow* frame = Make(Params(-500, -300, 0, kKindMdiFrame));
  ASSERT_TRUE(IsRecord(frame));
  HWND client = korvex::GetAppWindowMdiClient(frame);
  ASSERT_NE(client, nullptr);
  char16_t name[16]{};
  GetClassNameW(client, name, 16);
  EXPECT_EQ(std::u16string(name), u"mdiclient");
  // WS_CHILD, WS_VISIBLE, WS_CLIPCHILDREN and both scroll bars.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(client, GWL_STYLE)), 0x52300000u);
  EXPECT_EQ(GetWindowLongPtrW(client, GWLP_ID), 1);
  EXPECT_EQ(GetParent(client), frame->window);
  EXPECT_EQ(ClientOf(client).cx, 500);  // the frame procedure fits it to the frame

  AppWindowParams cp = Params(-100, -100, 0, kKindMdiChild);
  // The parent to give is the frame's window, although the child ends up inside the frame's MDI
  // client, as the checks below show.
  cp.parent = reinterpret_cast<uintptr_t>(frame->window);
  AppWindow* child = Make(cp);
  ASSERT_TRUE(IsRecord(child));
  EXPECT_EQ(child->mdi_client, client);
  EXPECT_EQ(GetParent(child->window), client);
  EXPECT_EQ(korvex::FindAppWindow(child->window), child);

  // A child whose frame has no record is not made.
  cp.parent = reinterpret_cast<uintptr_t>(client);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Make(cp)), kCreateNoWindow);

  // Both texts are made while the records still exist. The order of the log matters: the child has
  // to go before the frame.
  const std::string frameGone = DestroyOf(frame), childGone = DestroyOf(child);
  g_seen.clear();
  korvex::DestroyAppWindow(frame);
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0], childGone);
  EXPECT_EQ(g_seen[1], frameGone);
  EXPECT_EQ(context_->windows.GetUsedCount(), 0);
}

TEST_F(ServicesTest, AnAttachedWindowOutlivesItsRecord) {
  HWND host = CreateWindowExW(0, kTestClass, u"host", kStyle, 5, 5, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  AppWindow* w = korvex::AttachAppWindowW(context_, host);
  ASSERT_TRUE(IsRecord(w));
  EXPECT_EQ(w->kind_flags, kKindAttached | kKindOwnDC | kKindWide);
  EXPECT_EQ(w->parent, nullptr);
  EXPECT_EQ(korvex::GetAppWindowDC(w), nullptr);  // own-DC flag, but no DC
  // An attached window has no parameters to take limits from, so its area follows the window's
  // present size.
  EXPECT_EQ(w->area_width, 200);
  EXPECT_EQ(w->area_height, 100);
  korvex::DestroyAppWindow(w);
  // The record was only attached, so the window is left alive and the test has to destroy it
  // itself.
  EXPECT_TRUE(IsWindow(host));
  EXPECT_EQ(korvex::FindAppWindow(host), nullptr);
  DestroyWindow(host);
  // A failure comes back as a code in the pointer itself, not as null. A result must pass IsRecord
  // before it is used.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(korvex::AttachAppWindow(nullptr, host)), kCreateNoContext);
}

TEST_F(ServicesTest, AnAdoptedWindowIsNotOwnedEither) {
  HWND host = CreateWindowExW(0, kTestClass, u"host", kStyle, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  AppWindowParams p = Params(-10, -10);
  // The size tells which form of the parameters is given; adopted is read only with the longer
  // one.
  p.size = kAppWindowParamsAdoptSize;
  p.adopted = reinterpret_cast<uintptr_t>(host);
  AppWindow* w = Make(p);
  ASSERT_TRUE(IsRecord(w));
  EXPECT_EQ(w->window, host);
  EXPECT_EQ(w->kind_flags & (kKindAdopted | kKindOwnDC), kKindAdopted);
  p.size = kAppWindowParamsSize;  // the short record's adopted field is not read
  AppWindow* made = Make(p);
  ASSERT_TRUE(IsRecord(made));
  EXPECT_NE(made->window, host);
  korvex::DestroyAppWindow(w);
  EXPECT_TRUE(IsWindow(host));
  DestroyWindow(host);
}

TEST_F(ServicesTest, AnotherThreadFallsBackToTheDefaultProcedures) {
  AppWindow* frame = Make(Params(-200, -200, 0, kKindMdiFrame));
  AppWindowParams cp = Params(-50, -50, 0, kKindMdiChild);
  cp.parent = reinterpret_cast<uintptr_t>(frame->window);
  AppWindow* child = Make(cp);
  ASSERT_TRUE(IsRecord(frame) && IsRecord(child));
  SetCursor(nullptr);
  std::string chosen;
  // The procedures are called directly, because SendMessage would run them on the thread that owns
  // the windows. Records are found only on their own thread, so here the default procedure has to
  // be chosen without one.
  std::thread([&] {
    korvex::AppWindowProcW(frame->window, WM_MOUSEMOVE, 0, 0);  // no record here: no cursor
    korvex::AppWindowProcW(child->window, WM_NULL, 0, 0);
    chosen = LastDefaultProc();  // chosen from the parent's class
  }).join();
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(chosen, "child");
  // On the owning thread the record is found again and the frame's default procedure is used.
  korvex::AppWindowProcW(frame->window, WM_NULL, 0, 0);
  EXPECT_STREQ(LastDefaultProc(), "frame");
}

TEST_F(ServicesTest, FilterHookCountsAndDialogKeys) {
  AppWindow* w = MakeClient(100, 100, -100, -100);
  ASSERT_TRUE(IsRecord(w));
  HWND dialog = CreateWindowExW(0, kTestClass, u"dialog", WS_CHILD, 0, 0, 50, 50, w->window, nullptr, nullptr, nullptr);
  HHOOK hook = korvex::InstallMessageFilter(0);
  ASSERT_NE(hook, nullptr);
  // Installing again returns the same hook and only raises its count, so two removals are needed
  // below before it goes.
  EXPECT_EQ(korvex::InstallMessageFilter(0), hook);
  EXPECT_EQ(HookCount(), 1);

  g_seen.clear();
  // A key press for the dialog and a message the filter has no interest in.
  const MSG keys[] = {{dialog, WM_KEYDOWN, 0x41, 0x1E0001, 0, {}}, {dialog, WM_USER + 1, 0, 0, 0, {}}};
  EXPECT_EQ(RunDialogLoop(keys, 2), 1);
  PumpMessages();
  // 32773 is WM_APP + 5 and 65 the key. The filter posts it to the dialog's parent, so it shows up
  // only after the queue has been pumped.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"app 32773 65"}));  // the parent's, not the dialog's

  EXPECT_EQ(korvex::RemoveMessageFilter(0), 1);
  EXPECT_EQ(HookCount(), 1);
  EXPECT_EQ(korvex::RemoveMessageFilter(0), 1);
  EXPECT_EQ(HookCount(), 0);
  EXPECT_EQ(korvex::RemoveMessageFilter(0), 0);
  g_seen.clear();
  // Without the hook the same key reaches the dialog as an ordinary key press.
  RunDialogLoop(keys, 1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"keydown 65"}));
  EXPECT_EQ(korvex::MessageFilterProc(-1, 0, 0), 0);
  SetHookFailure(true);
  EXPECT_EQ(korvex::InstallMessageFilter(0), nullptr);
  // A failed installation must not be counted, so there is nothing to remove.
  EXPECT_EQ(korvex::RemoveMessageFilter(0), 0);
  SetHookFailure(false);
}

TEST_F(ServicesTest, AWindowRefusedAtCreationIsFreedOnceByItsCreator) {
  // Answering WM_CREATE with -1 makes the system destroy the window while its creation is still
  // running. The record then meets both the destroy message and the failed creation, and may be
  // freed only once.
  g_create_answer = -1;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Make(Params(-10, -10))), kCreateNoWindow);
  EXPECT_EQ(context_->windows.GetUsedCount(), 0);
  g_create_answer = 0;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(korvex::CreateAppWindow(nullptr, nullptr)), kCreateNoContext);
  AppWindowParams p = Params(-10, -10);
  // With an unknown class no window comes into being and no message is sent, so the creator alone
  // has to give the record back.
  p.class_name = reinterpret_cast<uintptr_t>(u"NoSuchClass");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Make(p)), kCreateNoWindow);
  EXPECT_EQ(context_->windows.GetUsedCount(), 0);
}

AppWindow* g_sibling = nullptr;

TEST_F(ServicesTest, ChildrenDestroyingEachOtherDoNotTripTheParent) {
  AppWindow* parent = MakeClient(100, 100, -100, -100);
  AppWindowParams p = Params(-10, -10);
  p.style |= WS_CHILD;
  p.parent = reinterpret_cast<uintptr_t>(parent->window);
  AppWindow* first = Make(p);
  g_sibling = Make(p);
  ASSERT_TRUE(IsRecord(first) && IsRecord(g_sibling));
  // Kept apart because the record is gone by the time the handle is checked.
  const HWND firstWindow = first->window;
  g_on_destroy = [](HWND) {
    AppWindow* sibling = g_sibling;
    // Cleared before the call: destroying the sibling runs this hook again, and the second run
    // must find nothing to do.
    g_sibling = nullptr;
    if (sibling) korvex::DestroyAppWindow(sibling);
  };
  // The first child to go takes its sibling with it, so the parent meets a child that no longer
  // exists and must not destroy or free it again.
  korvex::DestroyAppWindow(parent);
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_EQ(context_->windows.GetUsedCount(), 0);
}

TEST_F(ServicesTest, AnAnsiWindowTakesUtf8Texts) {
  AppWindowParams p = Params(-20, -20);
  // Title and class name are both narrow here, as CreateAppWindow expects. The two bytes C3 A9 are
  // UTF-8 for one character and must arrive as the single unit U+00E9.
  p.title = reinterpret_cast<uintptr_t>("caf\xC3\xA9");
  p.class_name = reinterpret_cast<uintptr_t>("KorvexServicesTest");
  AppWindow* w = korvex::CreateAppWindow(context_, &p);
  ASSERT_TRUE(IsRecord(w));
  EXPECT_EQ(w->kind_flags & kKindWide, 0);
  char16_t title[8]{};
  GetWindowTextW(w->window, title, 8);
  EXPECT_EQ(std::u16string(title), u"caf\u00e9");
}

}  // namespace
