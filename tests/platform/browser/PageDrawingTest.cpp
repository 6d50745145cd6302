// How pages look: small pages per feature of HTML's default rendering, drawn
// through the page into a memory DC, with the boxes they draw found by their
// colours in the picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

using namespace platform;
using namespace platform::browser;

namespace {

// The picture of a page drawn at the engine's view size.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // rows top-down

  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The smallest rectangle holding every pixel of `color`; empty when none.
  RECT Box(COLORREF color) const {
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (at(x, y) != color) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    if (box.right == 0) box = RECT{0, 0, 0, 0};
    return box;
  }
  // Pixels of row `y` that are not white, from `left` up to `right`.
  int Inked(int y, int left, int right) const {
    int n = 0;
    for (int x = left; x < right; ++x) n += at(x, y) != RGB(255, 255, 255);
    return n;
  }
};

class PageDrawing : public Engine {
 protected:
  Picture Draw(const std::string& html, int width = 300, int height = 200) {
    engine_->SetViewSize(width, height);
    std::shared_ptr<Page> page = LoadPage(html);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeSurface(dc, width, height);
    RECT bounds{0, 0, width, height};
    Picture picture;
    picture.width = width;
    picture.height = height;
    if (page && page->Draw(dc, bounds)) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.pixels.push_back(GetPixel(dc, x, y));
      }
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
    return picture;
  }
};

TEST_F(PageDrawing, PageIsLaidOutAtTheClientWidthLessTheScrollBar) {
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  Picture p = Draw("<body style=\"margin:0\"><div style=\"height:20px;background:#ff0000\"></div>", 300);
  RECT red = p.Box(RGB(255, 0, 0));
  EXPECT_EQ(red.left, 0);
  EXPECT_EQ(red.right, 300 - bar);
  EXPECT_EQ(engine_->current()->ScrollWidth(), 300 - bar);
  // The page scrolls by what it holds past the client width.
  Draw("<body style=\"margin:0\"><div style=\"width:600px;height:20px\"></div>", 300);
  engine_->current()->ScrollTo(10000, 0);
  EXPECT_EQ(engine_->current()->scrollX(), 300 + bar);
}

}  // namespace
