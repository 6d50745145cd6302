#pragma once
// A browser engine at a 300 x 200 view with a listener that records what
// pages report, and a folder of its own for the pages a test writes; also
// with a folder served from 127.0.0.1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/clock/Clock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

// A 24-bit surface selected into `dc`; the caller deletes it.
inline platform::HBITMAP MakeSurface(platform::HDC dc, int width, int height) {
  platform::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as surfaces keep them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  platform::HBITMAP bitmap = platform::CreateDIBSection(dc, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
  platform::SelectObject(dc, bitmap);
  return bitmap;
}

class RecordingListener final : public platform::browser::EngineListener {
 public:
  std::vector<std::string> errors;       // script error messages, in order
  std::vector<std::string> titles;       // TitleChange texts
  std::vector<std::string> navigations;  // BeforeNavigate URLs
  std::vector<std::string> completed;    // DocumentComplete URLs
  std::vector<int32_t> failures;         // NavigateError statuses
  std::function<void()> onMessage;       // runs while a page dialog is shown
  std::vector<std::string> messages;     // page dialog texts
  bool pumped = false;                   // completions wait for the test's CompletePending

  std::function<void()> onNavigate;      // runs in each BeforeNavigate

  void BeforeNavigate(const std::string& url, bool*) override {
    navigations.push_back(url);
    if (onNavigate) onNavigate();
  }
  void DownloadBegin() override {}
  void ProgressChange(int32_t, int32_t) override {}
  void StatusTextChange(const std::string&) override {}
  void TitleChange(const std::string& title) override { titles.push_back(title); }
  void NavigateError(const std::string&, int32_t status) override { failures.push_back(status); }
  void DocumentComplete(const std::string& url) override { completed.push_back(url); }
  int ShowMessage(const std::string& text, uint32_t) override {
    messages.push_back(text);
    if (onMessage) onMessage();
    return 1;
  }
  void ScriptError(const platform::browser::ScriptError& error) override { errors.push_back(error.message); }
  bool ScheduleCompletion() override { return pumped; }  // unless pumped, navigations complete at once
};

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("engine-test-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    engine_ = std::make_shared<platform::browser::BrowserEngine>(&listener_);
    engine_->SetViewSize(300, 200);
  }
  void TearDown() override {
    engine_.reset();
    platform::ResetClock();  // a case that set the manual clock may have failed before resetting it
    std::filesystem::remove_all(folder_);
  }

  // Writes `bytes` to a file of the folder; its path.
  std::string WritePage(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Writes and loads a page; the page.
  std::shared_ptr<platform::browser::Page> LoadPage(const std::string& bytes) {
    engine_->Navigate(WritePage("page" + std::to_string(++pages_) + ".html", bytes), false);
    return engine_->current();
  }

  RecordingListener listener_;
  std::shared_ptr<platform::browser::BrowserEngine> engine_;
  std::filesystem::path folder_;
  int pages_ = 0;
};

// A page served from 127.0.0.1 next to local files of the test's folder.
class RemotePage : public Engine {
 protected:
  static void SetUpTestSuite() {
    served_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("remote-page-test-" + std::to_string(getpid())));
    std::filesystem::create_directories(*served_);
    server_ = new LoopbackServer(served_->string());
  }
  static void TearDownTestSuite() {
    delete server_;
    std::filesystem::remove_all(*served_);
    delete served_;
  }
  void SetUp() override {
    Engine::SetUp();
    ASSERT_TRUE(server_->running());
  }
  // Serves `markup` as `name`; its URL.
  std::string Serve(const std::string& name, const std::string& markup) {
    std::ofstream(*served_ / name, std::ios::binary) << markup;
    return server_->Url(name);
  }

  static inline std::filesystem::path* served_ = nullptr;
  static inline LoopbackServer* server_ = nullptr;
};

// Waits until `done` holds, however long that takes on a loaded machine
// (the suite's timeout catches a wait that never ends); true.
template <typename Done>
bool Eventually(Done done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return true;
}

// Draws the page's 300 x 200 view; the colour at each point asked for.
inline std::vector<platform::COLORREF> ColorsAt(platform::browser::Page& page,
                                                const std::vector<platform::POINT>& points) {
  platform::HDC dc = platform::CreateCompatibleDC(nullptr);
  platform::HBITMAP bitmap = MakeSurface(dc, 300, 200);
  EXPECT_TRUE(page.Draw(dc, platform::RECT{0, 0, 300, 200}));
  std::vector<platform::COLORREF> colors;
  for (const platform::POINT& p : points) colors.push_back(platform::GetPixel(dc, p.x, p.y));
  platform::DeleteDC(dc);
  platform::DeleteObject(bitmap);
  return colors;
}

// The view's bounding box of where `node` is the element hit; empty when
// it is nowhere.
inline platform::RECT BoxAt(platform::browser::Page& page, const platform::browser::Node* node) {
  platform::RECT box{INT32_MAX, INT32_MAX, -1, -1};
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      if (page.ElementAtView(x, y) != node) continue;
      box = platform::RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
    }
  }
  return box;
}
