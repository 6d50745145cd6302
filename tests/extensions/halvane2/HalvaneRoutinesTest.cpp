// The browser object's actions, expressions and message hook, through the
// test host and Halvane2.kvx, on pages loaded at once.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "TestHost.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class HalvaneRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNavigationCompletion(NavigationCompletion::Synchronous);
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"HalvaneRoutinesFrame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, u"HalvaneRoutinesFrame", u"", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
    host_ = std::make_unique<TestHost>(HALVANE_MODULE, TestHost::Texts::Wide);
    ASSERT_TRUE(host_->loaded());
    host_->runHeader().frameWindow = frame_;
    host_->runHeader().app->appPath = u"App.exe";
    std::vector<uint8_t> edit(28, 0);
    const int16_t width = 300, height = 200;
    std::memcpy(&edit[20], &width, 2);
    std::memcpy(&edit[22], &height, 2);
    instance_ = host_->Create(edit, 0, 0);
    ASSERT_NE(instance_, nullptr);
    std::memcpy(&container_, instance_->runData() + 0xC0, sizeof container_);
    // The host routes the instance's windows to its hook under this property.
    SetPropW(container_, static_cast<const char16_t*>(host_->hookPropertyName()), instance_->run());
  }
  void TearDown() override {
    host_.reset();
    DestroyWindow(frame_);
    UnregisterClassW(u"HalvaneRoutinesFrame", nullptr);
    SetNavigationCompletion(NavigationCompletion::AtNextPump);
  }
  void Act(int code, std::vector<HostParam> params = {}, bool fetched = true) {
    EXPECT_EQ(host_->CallAction(instance_, code, std::move(params), fetched), 0);
  }
  std::u16string Text(int code, std::vector<HostParam> params = {}) {
    ExpressionResult r = host_->CallExpression(instance_, code, std::move(params));
    EXPECT_TRUE(r.IsText()) << code;
    return r.WideText();
  }
  intptr_t Int(int code, std::vector<HostParam> params = {}) {
    return host_->CallExpression(instance_, code, std::move(params)).value;
  }
  float Float(int code, std::vector<HostParam> params = {}) {
    ExpressionResult r = host_->CallExpression(instance_, code, std::move(params));
    EXPECT_TRUE(r.flags & kResultFloat) << code;
    return std::bit_cast<float>(static_cast<uint32_t>(r.value));
  }
  HWND Browser() { return GetWindow(container_, GW_CHILD); }
  void Page(const std::string& html) { Act(1, {HostParam::Text(html), HostParam::Int(0)}, false); }

  HWND frame_ = nullptr;
  HWND container_ = nullptr;
  std::unique_ptr<TestHost> host_;
  HostInstance* instance_ = nullptr;
};

TEST_F(HalvaneRoutines, PageQueriesAndFunctionCalls) {
  Page("<html><body><p>a</p><div id='d' class='c'>inner</div>"
       "<script>function six(){return 6;} function half(){return 0.5;} function word(){return 'hi';}"
       "function fails(){throw 1;}</script></body></html>");
  EXPECT_NE(Text(5).find(u"inner"), std::u16string::npos);
  EXPECT_GT(Int(14, {HostParam::Text("div")}), 0);
  EXPECT_EQ(Int(14, {HostParam::Text("")}), 0);
  EXPECT_EQ(Text(15, {HostParam::Text("d"), HostParam::Text("div"), HostParam::Int(1)}), u"inner");
  EXPECT_EQ(Text(16, {HostParam::Text("c"), HostParam::Text("div"), HostParam::Int(1)}), u"inner");
  EXPECT_EQ(Text(15, {HostParam::Text(""), HostParam::Text("div"), HostParam::Int(1)}), u"");

  EXPECT_EQ(Int(7, {HostParam::Text("six"), HostParam::Text("")}), 6);
  EXPECT_EQ(Int(7, {HostParam::Text(""), HostParam::Text("")}), 6) << "empty name: the stored value";
  EXPECT_EQ(Int(7, {HostParam::Text("fails"), HostParam::Text("")}), -1);
  EXPECT_FLOAT_EQ(Float(8, {HostParam::Text("half"), HostParam::Text("")}), 0.5f);
  EXPECT_FLOAT_EQ(Float(8, {HostParam::Text(""), HostParam::Text("")}), 0.5f);
  EXPECT_FLOAT_EQ(Float(8, {HostParam::Text("fails"), HostParam::Text("")}), -1.0f);
  EXPECT_EQ(Text(9, {HostParam::Text("word"), HostParam::Text("")}), u"hi");
  EXPECT_EQ(Text(9, {HostParam::Text("fails"), HostParam::Text("")}), u"");
  EXPECT_EQ(Text(6), u"");
}

TEST_F(HalvaneRoutines, LoadHtmlTestsItsModeUnsigned) {
  Page("<html><body>first</body></html>");
  Act(1, {HostParam::Text("<html><body>second</body></html>"), HostParam::Int(-1)}, false);
  EXPECT_NE(Text(5).find(u"first"), std::u16string::npos);
  Act(1, {HostParam::Text("<html><body>third</body></html>"), HostParam::Int(1)}, false);
  EXPECT_NE(Text(5).find(u"third"), std::u16string::npos);
}

TEST_F(HalvaneRoutines, ZoomPercentIsTruncatedAndBounded) {
  struct Case {
    float value;
    intptr_t zoom;  // expected afterwards
  } cases[] = {{0.10f, 10}, {8.0f, 800}, {8.01f, 800}, {0.005f, 800}, {1.5f, 150}, {-2.0f, 150}};
  for (const Case& c : cases) {
    Act(21, {HostParam::Float(c.value)});
    EXPECT_EQ(Int(12), c.zoom) << c.value;
  }
}

TEST_F(HalvaneRoutines, PlacementActionsIgnoreNegativeValues) {
  struct Case {
    int action;
    intptr_t value;
    RECT expected;  // left, top, right, bottom in the frame
  } cases[] = {{11, 40, {40, 0, 340, 200}}, {12, 25, {40, 25, 340, 225}}, {13, 100, {40, 25, 140, 225}},
               {14, 50, {40, 25, 140, 75}},  {11, -1, {40, 25, 140, 75}}, {14, -5, {40, 25, 140, 75}}};
  for (const Case& c : cases) {
    Act(c.action, {HostParam::Int(c.value)}, false);
    RECT r{};
    GetWindowRect(container_, &r);
    EXPECT_EQ(r.left, c.expected.left) << c.action << " " << c.value;
    EXPECT_EQ(r.top, c.expected.top) << c.action << " " << c.value;
    EXPECT_EQ(r.right, c.expected.right) << c.action << " " << c.value;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.action << " " << c.value;
  }
  Act(9);
  EXPECT_FALSE(IsWindowVisible(container_));
  Act(10);
  EXPECT_TRUE(IsWindowVisible(container_));
}

TEST_F(HalvaneRoutines, UserAgentFieldHoldsAtMost1025Characters) {
  const std::string agent(2000, 'u');
  Act(25, {HostParam::Text(agent)});
  const auto* field = reinterpret_cast<const char16_t*>(instance_->runData() + 0xF8);
  EXPECT_EQ(std::u16string(field), std::u16string(1025, u'u'));
  EXPECT_EQ(Text(18), std::u16string(2000, u'u')) << "the option gets the whole text";
  Act(25, {HostParam::Text("")});
  EXPECT_EQ(std::u16string(field), std::u16string(1025, u'u'));
  Act(25, {HostParam::Text("short")});
  EXPECT_EQ(std::u16string(field), u"short");
}

TEST_F(HalvaneRoutines, HookRaisesConditionsForNotificationsOfTheControl) {
  EXPECT_EQ(host_->CallCondition(instance_, 3), 1);
  const struct {
    WORD notification;
    int condition;  // -1: nothing
  } cases[] = {{3, 0}, {5, 1}, {6, 2}, {7, 3}, {2, 4}, {4, 5}, {8, 6}, {1, -1}, {9, -1}};
  for (const auto& c : cases) {
    instance_->ClearEvents();
    host_->SendHookMessage(instance_, container_, WM_COMMAND, MAKEWPARAM(103, c.notification), 0);
    const auto events = instance_->Events();
    if (c.condition < 0) {
      EXPECT_TRUE(events.empty()) << c.notification;
    } else {
      ASSERT_EQ(events.size(), 1u) << c.notification;
      EXPECT_EQ(events[0].condition, c.condition);
      EXPECT_EQ(events[0].result, 1);
    }
  }
  instance_->ClearEvents();
  host_->SendHookMessage(instance_, container_, WM_COMMAND, MAKEWPARAM(104, 3), 0);
  host_->SendHookMessage(instance_, frame_, WM_COMMAND, MAKEWPARAM(103, 3), 0);  // no property
  EXPECT_TRUE(instance_->Events().empty());

  host_->SendHookMessage(instance_, container_, WM_USER + 39, 0, 0);
  host_->SendHookMessage(instance_, container_, WM_USER + 19, 0, 4321);
  const auto events = instance_->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].condition, 0);
  EXPECT_EQ(events[1].condition, 6);
  int32_t progress = 0;
  std::memcpy(&progress, instance_->runData() + 0xDC, 4);
  EXPECT_EQ(progress, 4321);
}

TEST_F(HalvaneRoutines, HookResizesTheBrowserWindow) {
  host_->SendHookMessage(instance_, container_, WM_SIZE, 0, MAKELPARAM(123, 45));
  RECT r{};
  GetClientRect(Browser(), &r);
  EXPECT_EQ(r.right, 123);
  EXPECT_EQ(r.bottom, 45);
}

}  // namespace
