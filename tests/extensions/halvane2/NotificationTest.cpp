// Notifications the browser window posts to its parent for navigations: Go
// (HTML text, files, loopback pages, failures) and navigations the page starts
// itself, with the navigation mode, in both completion modes.

#include <algorithm>
#include <fstream>

#include "BrowserFixture.h"
#include "LoopbackServer.h"
#include "halvane2/VuvIWindow.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/clock/Clock.h"
#include "platform/windows/Window.h"

using namespace platform;
using halvane2::BrowserControl;

namespace {

// The notifications that mark navigation steps: before-navigate (2), complete
// (3), error (4), complete inside the call (7).
std::vector<int> Steps(const std::vector<int>& codes) {
  // Order is kept and all other codes drop out, so {6, 8, 5, 7, 3} becomes {7, 3}. Tests can then
  // compare the steps exactly without fixing how many progress or status notifications come
  // between them.
  std::vector<int> out;
  std::copy_if(codes.begin(), codes.end(), std::back_inserter(out),
               [](int c) { return c == 2 || c == 3 || c == 4 || c == 7; });
  return out;
}

// The body has no margin and the link is a 200 by 50 block at its top, so a click at (20, 20)
// lands on it. The form mixes a plain value, one with a space and an ampersand, an unchecked box
// and a named button, to show which pairs reach the target.
const char kLinkPage[] =
    "<html><head><title>Links</title></head><body style=\"margin:0\">"
    "<a id=\"link\" href=\"next.html?from=link\" style=\"display:block;width:200px;height:50px\">next</a>"
    "<form id=\"form\" action=\"result.html\"><input name=\"a\" value=\"1\"><input name=\"b\" value=\"x y&amp;z\">"
    "<input type=\"checkbox\" name=\"off\"><input type=\"submit\" id=\"send\" name=\"ignored\"></form>"
    "<script>function follow(){document.getElementById('link').click();}"
    "function send(){document.getElementById('send').click();}"
    "function away(){location.href='next.html?from=script';}</script>"
    "</body></html>";

class Notifications : public BothModes {
 protected:
  void SetUp() override {
    BothModes::SetUp();
    ASSERT_TRUE(MakeControl(control_));
    // Drops what making the control posted, so that each test starts with an empty list.
    TakeNotifications();
    WriteFile("next.html", "<html><head><title>Next</title></head><body>next page</body></html>");
    WriteFile("result.html", "<html><body>result</body></html>");
    // The link and the form use relative targets, which resolve to next.html and result.html in
    // the same folder as this page.
    links_ = U16(WriteFile("links.html", kLinkPage));
  }
  void TearDown() override {
    // The control goes before the base fixture is torn down. The destruction test has already
    // destroyed it by then, so Destroy has to bear a second call.
    control_.Destroy();
    BothModes::TearDown();
  }
  std::string Location() { return U8(control_.Location()); }

  BrowserControl control_;
  std::u16string links_;
};

TEST_P(Notifications, GoCompletesInsideTheCallWith7Then3ElseWithOnly3) {
  control_.LoadHTML(u"<html><head><title>T</title></head><body>hello</body></html>");
  std::vector<int> codes = TakeNotifications();
  EXPECT_EQ(Steps(codes), sync() ? std::vector<int>({7, 3}) : std::vector<int>({3}));
  // Download begin, progress and the status text come before completion.
  EXPECT_EQ(codes.front(), 6);
  // Of the three early codes only 6 has a fixed place, at the front; 8 and 5 are looked for
  // anywhere in the list.
  EXPECT_NE(std::find(codes.begin(), codes.end(), 8), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 5), codes.end());
  EXPECT_EQ(control_.Progress(), 100.0);
  EXPECT_EQ(U8(control_.Status()), "Done");

  control_.LoadURL(links_.c_str());
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({7, 3}) : std::vector<int>({3}));
  EXPECT_EQ(Location(), "file://" + (folder_ / "links.html").string());
  EXPECT_EQ(U8(control_.CurrentURL()), (folder_ / "links.html").string());
}

TEST_P(Notifications, GoTakesTargetsOfAnyLength) {
  std::filesystem::path deep = folder_;
  // Six folders of 60 letters, each with its separator, add 6 * 61 = 366 characters and
  // "/page.html" adds 10. The path is therefore 376 longer than folder_, and the check for more
  // than 400 holds once folder_ has at least 25.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::string path = (deep / "page.html").string();
  ASSERT_GT(path.size(), 400u);
  std::ofstream(path) << "<html><head><title>Deep</title></head><body></body></html>";
  std::u16string target = U16(path);
  control_.LoadURL(target.c_str());
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({7, 3}) : std::vector<int>({3}));
  EXPECT_EQ(Location(), "file://" + path);
  EXPECT_EQ(control_.NavigationError(), 0);
}

TEST_P(Notifications, NavigationInsideTheCallIsSeenAtOnceOtherwiseAfterThePump) {
  control_.LoadURL(links_.c_str());
  if (sync()) {
    EXPECT_EQ(Location(), "file://" + (folder_ / "links.html").string());
  } else {
    // Here LoadURL has only asked for the navigation, so the control still shows the blank page it
    // had before.
    EXPECT_EQ(Location(), "about:blank");
    PumpMessages();
    EXPECT_EQ(Location(), "file://" + (folder_ / "links.html").string());
  }
}

TEST_P(Notifications, ScriptedAndClickedLinksRaiseBeforeNavigateThenComplete) {
  control_.LoadURL(links_.c_str());
  TakeNotifications();

  control_.RunScript(u"follow()", u"", 0);
  // The expected steps are the same in both modes and hold no 7, because this navigation starts
  // from a script call and not inside one of the host's load calls.
  EXPECT_EQ(Steps(TakeNotifications()), std::vector<int>({2, 3}));
  EXPECT_EQ(U8(control_.LastTarget()), "file://" + (folder_ / "next.html").string() + "?from=link");
  EXPECT_EQ(U8(control_.QueryValue(u"from")), "link");
  EXPECT_EQ(Location(), "file://" + (folder_ / "next.html").string() + "?from=link");

  // follow() has left the control on next.html, which defines no functions, so the link page must
  // be loaded again before away() can run.
  control_.LoadURL(links_.c_str());
  TakeNotifications();
  control_.RunScript(u"away()", u"", 0);
  EXPECT_EQ(Steps(TakeNotifications()), std::vector<int>({2, 3}));
  EXPECT_EQ(U8(control_.QueryValue(u"from")), "script");

  // A mouse click on the link inside the view.
  control_.LoadURL(links_.c_str());
  TakeNotifications();
  // The page is drawn in a child of the control's window, so the mouse messages go straight to
  // that child, with positions relative to it.
  HWND view = GetWindow(control_.WindowHandle(), GW_CHILD);
  ASSERT_NE(view, nullptr);
  SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(Steps(TakeNotifications()), std::vector<int>({2, 3}));
  EXPECT_EQ(U8(control_.QueryValue(u"from")), "link");
}

// A page that navigates from every load: each pump loads one page and
// returns with the page's next navigation asked for (2), until the throttle
// drops one.
TEST_P(Notifications, APageNavigatingFromEveryLoadLoadsOnePagePerPump) {
  // With the clock held at 0 no time passes between loads, however slowly the test runs. The
  // checks below are EXPECTs, which don't leave the test early, so ResetClock at the end is still
  // reached.
  SetManualClock(0);
  const size_t loads = 1 + platform::browser::kMaxPageNavigations;  // the host's and the page's
  std::u16string self = U16(WriteFile("self.html", "<script>location.href = location.href;</script>"));
  control_.LoadURL(self.c_str());
  auto count = [](const std::vector<int>& steps, int code) {
    return static_cast<size_t>(std::count(steps.begin(), steps.end(), code));
  };
  if (sync()) {
    // Inside the call every load completes (7) before the call returns (3).
    std::vector<int> steps = Steps(TakeNotifications());
    EXPECT_EQ(count(steps, 7), loads);
    // The navigation that the throttle drops posts no 2, and the host's own load has none either.
    // With a limit of 3 there would be 4 loads and 3 notifications of code 2.
    EXPECT_EQ(count(steps, 2), loads - 1);
  } else {
    for (size_t pump = 0; pump < loads; ++pump) {
      std::vector<int> steps = Steps(TakeNotifications());
      EXPECT_EQ(count(steps, 3), 1u) << pump;
      // With a limit of 3, pumps 0 to 2 would each bring one 3 and one 2, and pump 3 only the 3,
      // since the navigation asked for by the last page is dropped.
      EXPECT_EQ(count(steps, 2), pump + 1 < loads ? 1u : 0u) << pump;
    }
  }
  EXPECT_TRUE(Steps(TakeNotifications()).empty());
  ResetClock();
}

TEST_P(Notifications, FormSubmitNavigatesWithItsPairs) {
  control_.LoadURL(links_.c_str());
  TakeNotifications();
  control_.RunScript(u"send()", u"", 0);
  EXPECT_EQ(Steps(TakeNotifications()), std::vector<int>({2, 3}));
  // In the target the space is written as + and the ampersand as %26, so the value can't be taken
  // for a further pair. QueryValue undoes this and gives "x y&z" back.
  EXPECT_EQ(U8(control_.LastTarget()), "file://" + (folder_ / "result.html").string() + "?a=1&b=x+y%26z");
  EXPECT_EQ(U8(control_.QueryValue(u"a")), "1");
  EXPECT_EQ(U8(control_.QueryValue(u"b")), "x y&z");
  // A name without a pair in the target gives null, which a host can tell from an empty value.
  EXPECT_EQ(control_.QueryValue(u"off"), nullptr);
  EXPECT_EQ(control_.QueryValue(u"ignored"), nullptr);
}

TEST_P(Notifications, ModeOneCancelsThePagesNavigationsButRecordsAndPosts2) {
  control_.LoadURL(links_.c_str());
  TakeNotifications();
  control_.SetNavigationMode(1);
  control_.RunScript(u"follow()", u"", 0);
  EXPECT_EQ(Steps(TakeNotifications()), std::vector<int>({2}));
  // The query is read from the recorded target, not from the page shown, so it is there although
  // the navigation was cancelled.
  EXPECT_EQ(U8(control_.QueryValue(u"from")), "link");
  EXPECT_EQ(Location(), "file://" + (folder_ / "links.html").string());
  // The host's own navigations still go.
  control_.LoadHTML(u"<html><body>host</body></html>");
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({7, 3}) : std::vector<int>({3}));
}

TEST_P(Notifications, MissingFileOrAFolderIsError5AndAnEmptyFileLoads) {
  for (const std::filesystem::path& path : {folder_ / "missing.html", folder_}) {
    std::u16string target = U16(path.string());
    control_.LoadURL(target.c_str());
    // A failed navigation still completes: 4 comes first and the usual steps follow, so a host
    // that waits for 3 also gets it after an error.
    EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({4, 7, 3}) : std::vector<int>({4, 3}));
    EXPECT_EQ(control_.NavigationError(), 5);
  }
  std::u16string empty = U16(WriteFile("empty.html", ""));
  control_.LoadURL(empty.c_str());
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({7, 3}) : std::vector<int>({3}));
  // Even an empty file yields the html, head and body elements; counted from 0 in document order,
  // body is number 2.
  EXPECT_EQ(control_.TagIndex(u"body"), 2);
}

TEST_P(Notifications, LoopbackPagesLoadAndA404IsItsStatus) {
  WriteFile("page.html", "<html><head><title>Served</title></head><body><p id=\"p\">served</p></body></html>");
  LoopbackServer server(folder_.string());
  ASSERT_TRUE(server.running());
  std::u16string page = U16(server.Url("page.html"));
  control_.LoadURL(page.c_str());
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({7, 3}) : std::vector<int>({3}));
  EXPECT_EQ(Location(), server.Url("page.html"));
  EXPECT_EQ(U8(control_.InnerTextById(u"p", u"p", 1)), "served");
  EXPECT_EQ(control_.NavigationError(), 0);

  std::u16string missing = U16(server.Url("nothing-here.html"));
  control_.LoadURL(missing.c_str());
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({4, 7, 3}) : std::vector<int>({4, 3}));
  // For a page from a server the error number is the HTTP status itself, unlike the 5 for a file
  // that can't be opened.
  EXPECT_EQ(control_.NavigationError(), 404);
}

TEST_P(Notifications, NothingFollowsTheWindowsDestruction) {
  control_.LoadHTML(u"<html><body>late</body></html>");
  control_.RunScript(u"follow()", u"", 0);
  TakeNotifications();
  control_.LoadURL(links_.c_str());
  control_.Destroy();
  // Inside the call the navigation completed before the window went; at the
  // next pump there is nothing left to complete.
  EXPECT_EQ(Steps(TakeNotifications()), sync() ? std::vector<int>({7, 3}) : std::vector<int>());
  // Once the window is gone the getters still answer, with empty values: no text, -1 for a tag
  // that isn't found and 0 for progress.
  EXPECT_EQ(U8(control_.Location()), "");
  EXPECT_EQ(control_.TagIndex(u"html"), -1);
  EXPECT_EQ(control_.Progress(), 0.0);
}

// Each test runs once per completion mode, and sync() in the bodies chooses the expected steps.
INSTANTIATE_TEST_SUITE_P(Modes, Notifications,
                         ::testing::Values(NavigationCompletion::Synchronous, NavigationCompletion::AtNextPump),
                         ModeName);

}  // namespace
