// The output's own window: made when the host gives none, kept just outside
// the virtual screen, gone with the last manager; a host's window is used as
// it is and left alone.
#include <gtest/gtest.h>

#include "platform/sound/DirectSound.h"
#include "platform/windows/Window.h"
#include "runtime/sound/DSSound.h"

namespace {

using namespace platform;

TEST(SoundWindowTest, OwnWindowOutsideTheVirtualScreen) {
  ResetDirectSound();
  SetDsManualMode(true);
  auto* api = static_cast<CDSSoundAPI*>(CreateDSSoundAPI(nullptr));
  auto* first = api->CreateManager(nullptr);
  auto* second = api->CreateManager(nullptr);
  const HWND window = api->window;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(api->owns_window, 1);
  char16_t name[32];
  GetClassNameW(window, name, 32);
  EXPECT_EQ(std::u16string(name), u"SoundMgr_SoundClass");
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), LONG_PTR(0x80));
  EXPECT_TRUE(IsWindowVisible(window));
  const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN) - 50, top = GetSystemMetrics(SM_YVIRTUALSCREEN) - 50;
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right - rect.left, 10);
  EXPECT_EQ(rect.bottom - rect.top, 10);

  // A display change puts it back, keeping its size.
  MoveWindow(window, 200, 300, 10, 10, FALSE);
  EXPECT_EQ(SendMessageW(window, 0x007E, 32, 0), 0);
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right - rect.left, 10);

  first->Delete();
  EXPECT_TRUE(IsWindow(window));  // another manager still uses it
  second->Delete();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(api->window, nullptr);
  api->Delete();
  ResetDirectSound();
}

TEST(SoundWindowTest, HostWindowIsUsedAndLeftAlone) {
  ResetDirectSound();
  SetDsManualMode(true);
  const size_t windows_before = WindowCount();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"SoundHostFrame";
  RegisterClassW(&wc);
  const HWND host = CreateWindowExW(0, u"SoundHostFrame", u"host", 0, 0, 0, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  auto* api = static_cast<CDSSoundAPI*>(CreateDSSoundAPI(nullptr));
  auto* manager = api->CreateManager(host);
  EXPECT_EQ(api->window, host);
  EXPECT_EQ(api->owns_window, 0);
  EXPECT_EQ(WindowCount(), windows_before + 1);
  ASSERT_EQ(manager->Open(nullptr), 1);
  manager->Delete();
  api->Delete();
  EXPECT_TRUE(IsWindow(host));
  DestroyWindow(host);
  ResetDirectSound();
}

}  // namespace
