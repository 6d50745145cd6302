// The browser object's actions, expressions and message hook, through the
// test host and Halvane2.kvx, on pages loaded at once.

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "InTempDir.h"
#include "LoopbackServer.h"
#include "TestHost.h"
#include "test_files.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/windows/Window.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class HalvaneRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    // With synchronous completion a page is there when its load action returns, so the tests can
    // query it on the next line without pumping messages.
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
    // The edit data is 28 bytes with the 16-bit width at offset 20 and height at 22, which makes a
    // 300 by 200 object at 0, 0.
    std::vector<uint8_t> edit(28, 0);
    const int16_t width = 300, height = 200;
    std::memcpy(&edit[20], &width, 2);
    std::memcpy(&edit[22], &height, 2);
    instance_ = host_->Create(edit, 0, 0);
    ASSERT_NE(instance_, nullptr);
    // The container handle lies at 0xC0 of the run data. The tests need it to address messages to
    // the hook and to find the browser window below it.
    std::memcpy(&container_, instance_->runData() + 0xC0, sizeof container_);
    // From here on, messages pumped for the container pass through the instance's hook. The
    // download tests depend on this, because progress reaches the object as posted messages.
    host_->RouteWindow(instance_, container_);
  }
  void TearDown() override {
    // The host is dropped first, while the frame that holds the container still exists.
    host_.reset();
    DestroyWindow(frame_);
    UnregisterClassW(u"HalvaneRoutinesFrame", nullptr);
    SetNavigationCompletion(NavigationCompletion::AtNextPump);
  }
  // `fetched` is handed on to the host. The tests pass false for actions 1, 11 to 14 and 22 and
  // keep the default for 21, 25 and 26, so new calls of these should do the same.
  void Act(int code, std::vector<HostParam> params = {}, bool fetched = true) {
    EXPECT_EQ(host_->CallAction(instance_, code, std::move(params), fetched), 0);
  }
  std::u16string Text(int code, std::vector<HostParam> params = {}) {
    ExpressionResult r = host_->CallExpression(instance_, code, std::move(params));
    EXPECT_TRUE(r.IsText()) << code;
    return r.WideText();
  }
  // Gives the raw value without looking at the result's flags, unlike Text and Float, which check
  // the type as well.
  intptr_t Int(int code, std::vector<HostParam> params = {}) {
    return host_->CallExpression(instance_, code, std::move(params)).value;
  }
  float Float(int code, std::vector<HostParam> params = {}) {
    ExpressionResult r = host_->CallExpression(instance_, code, std::move(params));
    EXPECT_TRUE(r.flags & kResultFloat) << code;
    // A float result travels as its bit pattern in the low 32 bits of the integer value: 0.5
    // arrives as 0x3F000000 and has to be reinterpreted, not converted.
    return std::bit_cast<float>(static_cast<uint32_t>(r.value));
  }
  HWND Browser() { return GetWindow(container_, GW_CHILD); }
  // Mode 0 replaces the current page with the given HTML.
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
  // The page has a single div, so index 1 is the first match: the index counts from one.
  EXPECT_EQ(Text(15, {HostParam::Text("d"), HostParam::Text("div"), HostParam::Int(1)}), u"inner");
  EXPECT_EQ(Text(16, {HostParam::Text("c"), HostParam::Text("div"), HostParam::Int(1)}), u"inner");
  EXPECT_EQ(Text(15, {HostParam::Text(""), HostParam::Text("div"), HostParam::Int(1)}), u"");

  // Expressions 7, 8 and 9 each call a script function and give its result as an integer, a float
  // and a text. When the script throws they answer -1, -1.0 and an empty text.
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
  // Read as unsigned, -1 is the largest value there is and lies beyond the accepted modes, so the
  // first page stays. A signed comparison with an upper limit would let it through.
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
  // The cases build on each other, because a refused value leaves the zoom of the case before.
  // 8.01 gives 801 and is over the limit of 800, 0.005 gives 0.5 and is cut to 0, and both leave
  // 800. After 1.5 has set 150, -2.0 leaves that.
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
  // The rectangles add up from case to case: x = 40 moves the right edge to 40 + 300 = 340, width
  // 100 brings it to 140, and height 50 puts the bottom at 25 + 50 = 75. The two negative values
  // must leave that last rectangle as it is.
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
  // The field at 0xF8 keeps the first 1025 characters and a terminating null, 2052 bytes in all.
  // The rest of the 2000 must not run into the data behind it.
  EXPECT_EQ(std::u16string(field), std::u16string(1025, u'u'));
  EXPECT_EQ(Text(18), std::u16string(2000, u'u')) << "the option gets the whole text";
  Act(25, {HostParam::Text("")});
  // An empty agent leaves the field alone, so the earlier text is still there.
  EXPECT_EQ(std::u16string(field), std::u16string(1025, u'u'));
  Act(25, {HostParam::Text("short")});
  // The shorter text is terminated in its place, so nothing of the 1025 characters before it
  // shows.
  EXPECT_EQ(std::u16string(field), u"short");
}

TEST_F(HalvaneRoutines, HookRaisesConditionsForNotificationsOfTheControl) {
  // Called directly, the condition routine answers 1. Whether a condition comes up at all is
  // decided by the events the hook raises.
  EXPECT_EQ(host_->CallCondition(instance_, 3), 1);
  const struct {
    WORD notification;
    // The notification codes do not follow the order of the conditions, and the codes 1 and 9 on
    // either side of the known range raise nothing.
    int condition;  // -1: nothing
  } cases[] = {{3, 0}, {5, 1}, {6, 2}, {7, 3}, {2, 4}, {4, 5}, {8, 6}, {1, -1}, {9, -1}};
  for (const auto& c : cases) {
    instance_->ClearEvents();
    // WM_COMMAND carries the control id, 103 for the browser, in the low word and the notification
    // in the high word.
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
  // Both messages carry a notification that works above. The first has a foreign control id, the
  // second comes from a window the hook cannot lead back to an instance.
  host_->SendHookMessage(instance_, container_, WM_COMMAND, MAKEWPARAM(104, 3), 0);
  host_->SendHookMessage(instance_, frame_, WM_COMMAND, MAKEWPARAM(103, 3), 0);  // no property
  EXPECT_TRUE(instance_->Events().empty());

  // These two private messages raise conditions without a control id: WM_USER + 39 raises
  // condition 0, and WM_USER + 19 raises condition 6 after storing its lParam as the progress at
  // 0xDC.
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
  // The browser takes the size just as the message gives it, width in the low word and height in
  // the high one. The 17 extra pixels of the create are not added here.
  host_->SendHookMessage(instance_, container_, WM_SIZE, 0, MAKELPARAM(123, 45));
  RECT r{};
  GetClientRect(Browser(), &r);
  EXPECT_EQ(r.right, 123);
  EXPECT_EQ(r.bottom, 45);
}

TEST_F(HalvaneRoutines, HookPaintsNothingAndValidates) {
  RECT update{};
  InvalidateRect(container_, nullptr, FALSE);
  // Makes sure there is something to validate, as the check after the message would otherwise pass
  // without the hook doing anything.
  ASSERT_TRUE(GetUpdateRect(container_, &update, FALSE));
  host_->SendHookMessage(instance_, container_, WM_PAINT, 0, 0);
  // A window that is not validated keeps its update region and would be sent WM_PAINT again and
  // again.
  EXPECT_FALSE(GetUpdateRect(container_, &update, FALSE));
}

class HalvaneDownloads : public HalvaneRoutines {
 protected:
  // One server for the suite: starting python takes a while.
  static void SetUpTestSuite() {
    served_folder_ = new TempFolder;
    served_ = new fs::path(served_folder_->path());
    fs::create_directories(*served_ / "out");
    // The fixed seed gives the same bytes on every run. Random content takes in nulls and line
    // ends, so a copy that treats the data as text would differ.
    std::mt19937 random(3);
    std::string bytes(100000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    write_file((*served_ / "data.bin").string(), bytes);
    server_ = new LoopbackServer(served_->string());
  }
  static void TearDownTestSuite() {
    // The server is stopped before the folder it serves from is removed.
    delete server_;
    delete served_;
    delete served_folder_;
  }
  void SetUp() override {
    HalvaneRoutines::SetUp();
    ASSERT_TRUE(server_->running());
    // The output folder is shared by the whole suite, so files left by an earlier test are removed
    // before they can satisfy a wait for a new one.
    for (const auto& entry : fs::directory_iterator(*served_ / "out")) fs::remove_all(entry.path());
  }
  void Download(const std::string& url, const std::string& name) {
    Act(26, {HostParam::Text(url), HostParam::Text((*served_ / "out").string()), HostParam::Text(name)});
  }
  std::string Out(const std::string& name) { return (*served_ / "out" / name).string(); }
  // Pumps the test thread's messages, through the host's routing, until
  // `done`, however long the downloads take on a loaded machine (the suite's
  // timeout catches one that never ends).
  bool PumpUntil(const std::function<bool()>& done) {
    // The condition is tested after each pump, so it sees the events of the messages just handled.
    // The loop has no exit but success, and the result is therefore true whenever the function
    // returns.
    for (;;) {
      PumpMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int32_t RunInt(size_t offset) {
    int32_t value;
    // memcpy reads the field without assuming that the raw run data is an int32_t object or
    // suitably aligned.
    std::memcpy(&value, instance_->runData() + offset, 4);
    return value;
  }
  size_t ProgressEvents() {
    size_t n = 0;
    // Condition 6 is the one the hook raises for progress. The comparison adds 1 for each such
    // event and 0 for the others.
    for (const HostEvent& e : instance_->Events()) n += e.condition == 6;
    return n;
  }

  // Static, because the suite setup fills these once, before any fixture object exists.
  static inline TempFolder* served_folder_ = nullptr;
  static inline fs::path* served_ = nullptr;
  static inline LoopbackServer* server_ = nullptr;
};

TEST_F(HalvaneDownloads, CopiesTheFileAndReportsProgressThroughTheHook) {
  // Progress is kept in hundredths of a percent, so a finished download ends at 10000. Without a
  // length from the server no share can be worked out, and the value stays 0 although progress
  // events still come.
  const struct {
    const char* path;
    int32_t lastProgress;
  } cases[] = {{"data.bin", 10000}, {"nolength/data.bin", 0}};
  for (const auto& c : cases) {
    instance_->ClearEvents();
    Download(server_->Url(c.path), "copy.bin");
    EXPECT_EQ(RunInt(0xCC), 0);
    // The file appears after the last progress was posted: one more pump takes it.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Out("copy.bin")); })) << c.path;
    PumpMessages();
    // Compared inside EXPECT_TRUE, so that a failure does not print 100000 random bytes twice.
    EXPECT_TRUE(read_file(Out("copy.bin")) == read_file((*served_ / "data.bin").string())) << c.path;
    EXPECT_GE(ProgressEvents(), 1u) << c.path;
    EXPECT_EQ(RunInt(0xDC), c.lastProgress) << c.path;
    // Expression 17 gives the progress in percent: 10000 / 100 = 100.0.
    EXPECT_FLOAT_EQ(Float(17), c.lastProgress / 100.0f) << c.path;
    // Both cases use the same name, so the copy has to go before the second wait, which would
    // otherwise end at once on the first file.
    fs::remove(Out("copy.bin"));
  }
}

TEST_F(HalvaneDownloads, TwoDownloadsRunAtOnce) {
  // The slow download is started first. If downloads waited for one another, the fast one could
  // not finish before it.
  Download(server_->Url("slow/data.bin"), "slow.bin");
  Download(server_->Url("data.bin"), "fast.bin");
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(Out("fast.bin")); }));
  EXPECT_FALSE(fs::exists(Out("slow.bin"))) << "the slow one is still running";
  EXPECT_TRUE(read_file(Out("fast.bin")) == read_file((*served_ / "data.bin").string()));
}

TEST_F(HalvaneDownloads, OverlongUrlsAndPathsStartNothing) {
  // A deep folder, so that a 100-character name makes a 525-character path.
  std::string dir = (*served_ / "out").string();
  // The folder is lengthened until folder, slash and a 100-character name make 525. A pass adds a
  // slash and at most 200 characters, which keeps each part within the usual limit for file names.
  // With a start of 40 characters, 384 are left: the first pass adds 201, the second the remaining
  // 183.
  for (size_t left = 525 - 1 - 100 - dir.size(); left > 0;) {
    const size_t part = std::min<size_t>(left - 1, 200);
    dir += "/" + std::string(part, 'd');
    left -= part + 1;
  }
  fs::create_directories(dir);
  const std::string base = server_->Url("");
  // The limits are tested on both sides: a URL of 2083 characters starts and one of 2084 gives
  // 256, and a path of 525 starts while 526 gives 256. An accepted call after a refused one also
  // has to bring the error value back to 0.
  const struct {
    std::string url, name;
    int32_t error;
  } cases[] = {
      {base + std::string(2083 - base.size(), 'u'), "a.bin", 0},
      {base + std::string(2084 - base.size(), 'u'), "b.bin", 256},
      {base + "data.bin", std::string(100, 'n'), 0},
      {base + "data.bin", std::string(101, 'm'), 256},
  };
  for (const auto& c : cases) {
    Act(26, {HostParam::Text(c.url), HostParam::Text(dir), HostParam::Text(c.name)});
    // The value is read right after the call and tells only whether the download was started. The
    // first URL names nothing that was put on the server and still gives 0.
    EXPECT_EQ(RunInt(0xCC), c.error) << c.url.size() << " " << c.name.size();
  }
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(dir + "/" + cases[2].name); }));
  host_->Destroy(instance_);  // waits for the threads
  instance_ = nullptr;
  // With the threads gone, no file can appear any more, so its absence is final.
  EXPECT_FALSE(fs::exists(dir + "/" + cases[3].name));
}

TEST_F(HalvaneDownloads, DestroyStopsARunningDownloadPromptly) {
  // An older file under the same name shows whether a stopped download touches its target.
  write_file(Out("copy.bin"), "old");
  Download(server_->Url("slow/data.bin"), "copy.bin");
  // Waiting for a first progress event makes sure that the destroy meets a transfer that is under
  // way, not one that has yet to begin.
  ASSERT_TRUE(PumpUntil([&] { return ProgressEvents() > 0; }));
  const auto start = std::chrono::steady_clock::now();
  host_->Destroy(instance_);
  instance_ = nullptr;
  // The server paces the file over five minutes (64 of its 100000 bytes
  // every 0.2 s): a destroy that waited for the transfer would take that
  // long, whatever the machine; a stopped one takes a small part of it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
  // The target still has its old content, so a download replaces it only when it is complete.
  EXPECT_EQ(read_file(Out("copy.bin")), "old");
  // The old file is the only entry, so the stopped download has left no partial file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(*served_ / "out"), fs::directory_iterator()), 1);
}


// Grabs of a page with a blue band over a red background, saved through test
// image filters and read back by PIL.
class HalvaneGrab : public HalvaneRoutines {
 protected:
  void SetUp() override {
    HalvaneRoutines::SetUp();
    folder_ = temp_.emplace().path();
    fs::create_directories(folder_ / "filters");
    // Without a margin the blue band starts at the very first row, so at a zoom of 100 % it covers
    // rows 0 to 39.
    Page("<html><body style='margin:0;background:#ff0000'>"
         "<div style='height:40px;background:#0000ff'>&nbsp;</div></body></html>");
  }
  void TearDown() override {
    // The host and the filters it loaded go before the folder that holds the links to them.
    HalvaneRoutines::TearDown();
    temp_.reset();
  }
  void Filters(std::initializer_list<const char*> plugins) {
    for (const char* plugin : plugins) {
      // Links put just the named plugins into the filter folder, so each test decides which
      // formats can be saved. An empty list leaves the folder empty but still has it loaded.
      fs::create_symlink(plugin, folder_ / "filters" / fs::path(plugin).filename());
    }
    host_->LoadImageFilters((folder_ / "filters").string());
  }
  void Grab(const std::string& path) { Act(22, {HostParam::Text(path)}, false); }
  int32_t ErrorValue() {
    int32_t value;
    std::memcpy(&value, instance_->runData() + 0xCC, 4);
    return value;
  }
  // What PIL makes of the file: "format width height", then the value of
  // `extra`, a Python expression over the image `i` in RGB.
  static std::string Read(const std::string& path, const std::string& extra = "''") {
    // Debian's interpreter, where the packaged PIL is.
    const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; f = Image.open(sys.argv[1]); "
                                "i = f.convert('RGB'); print(f.format, *f.size, " +
                                extra + ")\" " + path + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  std::pair<int32_t, int32_t> WindowSize() {
    RECT r{};
    // Measures the browser window and not the container, because the grabbed image takes its size
    // from the browser, which is the larger of the two.
    GetWindowRect(Browser(), &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  std::optional<TempFolder> temp_;
  fs::path folder_;
};

TEST_F(HalvaneGrab, ImageSizeFollowsTheZoomAndPixelsShowThePage) {
  Filters({BMP_FILTER, PPM_FILTER});
  const auto [w, h] = WindowSize();
  ASSERT_GT(w, 0);
  struct Case {
    float zoom;
    int32_t percent;
  } cases[] = {{1.0f, 100}, {0.5f, 50}, {2.0f, 200}};
  for (const Case& c : cases) {
    Act(21, {HostParam::Float(c.zoom)});
    const std::string path = (folder_ / ("page" + std::to_string(c.percent) + ".ppm")).string();
    Grab(path);
    EXPECT_EQ(ErrorValue(), 0);
    // The expected sizes use integer division, which cuts fractions: a width of 317 at 50 % gives
    // 158.
    EXPECT_EQ(Read(path), "PPM " + std::to_string(w * c.percent / 100) + " " + std::to_string(h * c.percent / 100))
        << c.percent;
  }
  // Back to 100 %, as the row counts below hold only when one page pixel is one image pixel.
  Act(21, {HostParam::Float(1.0f)});
  const std::string path = (folder_ / "page.ppm").string();
  Grab(path);
  // Column 10 holds the 40 rows of the band at the top and the background
  // below it.
  EXPECT_EQ(Read(path, "[i.getpixel((10, y)) for y in range(40)].count((0, 0, 255)), "
                       "[i.getpixel((10, y)) for y in range(40, i.size[1])].count((255, 0, 0))"),
            "PPM " + std::to_string(w) + " " + std::to_string(h) + " 40 " + std::to_string(h - 40));
}

TEST_F(HalvaneGrab, FilterComesFromTheExtensionAsWritten) {
  // The probe filter cannot save: its files go to the bitmap filter.
  Filters({BMP_FILTER, PPM_FILTER, PROBE_FILTER});
  // The extension is compared with case, so "PPM" in capitals finds no filter. That name, the
  // unknown "png" and the probe's "prb" all end up as bitmaps.
  struct Case {
    const char* name;
    const char* format;
  } cases[] = {{"a.ppm", "PPM"}, {"b.PPM", "BMP"}, {"c.bmp", "BMP"}, {"d.png", "BMP"}, {"e.prb", "BMP"}};
  for (const Case& c : cases) {
    const std::string path = (folder_ / c.name).string();
    Grab(path);
    EXPECT_EQ(ErrorValue(), 0) << c.name;
    // The first three characters of the answer are the format PIL recognized from the content,
    // whatever the file is called.
    EXPECT_EQ(Read(path).substr(0, 3), c.format) << c.name;
  }
}

TEST_F(HalvaneGrab, WithoutImageFiltersNothingIsSaved) {
  const std::string path = (folder_ / "none.bmp").string();
  Grab(path);
  EXPECT_EQ(ErrorValue(), 256);
  EXPECT_FALSE(fs::exists(path));
  // The first grab ran before any filters were loaded. This loads an empty folder, and the outcome
  // has to be the same.
  Filters({});
  Grab(path);
  EXPECT_EQ(ErrorValue(), 256);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(HalvaneGrab, FramesetPageIsGrabbedWithItsFrames) {
  Filters({PPM_FILTER});
  const auto [w, h] = WindowSize();
  write_file((folder_ / "left.html").string(), "<body style='background:#ff0000'>");
  write_file((folder_ / "right.html").string(), "<body style='background:#0000ff'>");
  const std::string url = "file://" + folder_.string() + "/";
  // The left frame is 100 pixels wide, so a sample at x = 50 falls into it, and one 50 pixels from
  // the right edge falls into the other frame.
  Page("<html><frameset cols='100,*' border=0><frame src='" + url + "left.html'><frame src='" + url +
       "right.html'></frameset></html>");
  const std::string path = (folder_ / "frames.ppm").string();
  Grab(path);
  EXPECT_EQ(ErrorValue(), 0);
  // A row across the middle: the left frame's red, then the right one's blue.
  EXPECT_EQ(Read(path, "i.getpixel((50, i.size[1] // 2)), i.getpixel((i.size[0] - 50, i.size[1] // 2))"),
            "PPM " + std::to_string(w) + " " + std::to_string(h) + " (255, 0, 0) (0, 0, 255)");
}

TEST(HalvaneModule, ImportsOnlyTheGrabsOrdinals) {
  // Lists the module's undefined dynamic symbols and keeps the numbers of the korvex_ord_ ones in
  // ascending order. The last step turns line ends into spaces, hence the trailing space in the
  // expected text.
  const std::string command = "nm -D --undefined-only " + std::string(HALVANE_MODULE) +
                              " | grep -o 'korvex_ord_[0-9]*' | sed 's/korvex_ord_//' | sort -n | tr '\\n' ' '";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  // The list has to match exactly, so code that brings in a new ordinal or drops one needs a
  // change here. If the command fails the output is empty and the test fails too.
  EXPECT_EQ(out, "172 241 264 272 286 348 372 401 408 484 502 506 682 769 1030 1044 ");
}

TEST_F(HalvaneGrab, ZeroSizedImageSavesNothingAndAnEmptyNameDoesNothing) {
  Filters({BMP_FILTER});
  // A browser window a scroll bar wide at 1 % is under one pixel.
  Act(13, {HostParam::Int(0)}, false);
  // 0.015 is 1.5 %, cut to 1 %. With a container width of 0 the browser is 17 pixels wide, and 17
  // * 1 / 100 is 0.
  Act(21, {HostParam::Float(0.015f)});
  const std::string path = (folder_ / "tiny.bmp").string();
  Grab(path);
  EXPECT_EQ(ErrorValue(), 256);
  EXPECT_FALSE(fs::exists(path));

  Act(13, {HostParam::Int(300)}, false);
  Act(21, {HostParam::Float(1.0f)});
  Grab(path);
  // The same path now succeeds, which shows that the size alone stopped the first grab and that a
  // good grab clears the error value.
  EXPECT_EQ(ErrorValue(), 0);
  Grab("");
  EXPECT_EQ(ErrorValue(), 0) << "an empty name leaves the error value";
}

}  // namespace
