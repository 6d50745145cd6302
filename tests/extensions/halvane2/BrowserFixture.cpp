/*
 * Builds and removes the window environment that each browser test runs in. Set-up starts OLE,
 * registers the window classes and then creates the parent, whose window procedure appends
 * notification codes to a list shared by this file's functions. Tests read that list through a
 * call that pumps first, so posted notifications are included, and then empties it. Tear-down
 * destroys the parent while OLE is still running and ends OLE last.
 */
#include "BrowserFixture.h"

#include <fstream>
#include <random>

#include "halvane2/VuvIWindow.h"
#include "platform/browser/Text.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

std::vector<int> notifications;

// WM_COMMAND carries the notification code in the high word of wParam; the control's id in the low
// word is dropped, so codes from two controls look alike.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) notifications.push_back(HIWORD(wParam));
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void BrowserFixture::SetUp() {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  RegisterBrowserControlClass();
  halvane2::RegisterVuvIClass(halvane2::HalvaneModule());
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = u"BrowserTestParent";
  RegisterClassW(&wc);
  parent_ = CreateWindowExW(0, u"BrowserTestParent", u"", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent_, nullptr);
  notifications.clear();
  SetNavigationCompletion(NavigationCompletion::AtNextPump);
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() / ("browser-test-" + std::to_string(random()));
  std::filesystem::create_directories(folder_);
}

void BrowserFixture::TearDown() {
  DestroyWindow(parent_);
  // Delivers what the destruction left in the queue before the list is emptied for the next test.
  PumpMessages();
  notifications.clear();
  std::filesystem::remove_all(folder_);
  // The mode is not part of the fixture object, so a test that changed it would pass it on to the
  // next.
  SetNavigationCompletion(NavigationCompletion::AtNextPump);
  OleUninitialize();
}

bool BrowserFixture::MakeControl(halvane2::BrowserControl& control) {
  return control.Create(parent_, 0x54300000, 103, 0, 0, 0, 400, 300);
}

std::vector<int> BrowserFixture::TakeNotifications() {
  PumpMessages();
  std::vector<int> out = notifications;
  notifications.clear();
  return out;
}

std::string BrowserFixture::WriteFile(const std::string& name, const std::string& bytes) {
  std::filesystem::path path = folder_ / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::u16string BrowserFixture::U16(const std::string& s) { return browser::Utf16(s); }

std::string BrowserFixture::U8(const char16_t* s) { return s ? browser::Utf8(s) : std::string("(null)"); }

std::string ModeName(const ::testing::TestParamInfo<NavigationCompletion>& info) {
  return info.param == NavigationCompletion::Synchronous ? "InsideTheCall" : "AtNextPump";
}
