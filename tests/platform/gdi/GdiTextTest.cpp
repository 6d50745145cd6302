// Text through FreeType: monochrome against antialiased glyphs, clipping,
// alignment, measuring, and line widths against Pillow's.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;

namespace {

// Clear paints the canvas in this colour and Colours skips it, so a pixel counts as drawn only if
// it differs from white. Text drawn in white would go unseen.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 160);

// The height is passed on as given. The tests pass a negative one, which in GDI means the
// character height in pixels rather than the cell height. The caller deletes the font.
HFONT Font(int height, BYTE quality) {
  LOGFONTW f{};
  f.lfHeight = height;
  f.lfWeight = 400;
  f.lfQuality = quality;
  return CreateFontIndirectW(&f);
}

class TextCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    SelectObject(dc_, bitmap_);
    Clear();
    // Without this, the text background could be filled too, and the pixels found would no longer
    // come from glyphs alone.
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, kInk);
  }
  void TearDown() override {
    // The bitmap is still selected into the DC here, and GDI does not delete a selected bitmap, so
    // the DC goes first.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  void Clear() {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // Colours drawn, and the box around every changed pixel.
  std::set<COLORREF> Colours(RECT* box = nullptr) {
    std::set<COLORREF> seen;
    // The box starts inside out, so the first drawn pixel sets all four sides. Right and bottom
    // are exclusive: a single pixel at (10, 5) gives {10, 5, 11, 6}. If nothing was drawn, the box
    // stays {120, 40, 0, 0}.
    RECT b{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF c = GetPixel(dc_, x, y);
        if (c == kWhite) continue;
        seen.insert(c);
        b = RECT{std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x + 1),
                 std::max<LONG>(b.bottom, y + 1)};
      }
    }
    if (box) *box = b;
    return seen;
  }
  static constexpr int kWidth = 120, kHeight = 40;
  HDC dc_;
  HBITMAP bitmap_;
};

TEST_F(TextCanvas, QualityThreeDrawsOnlyTheTextColour) {
  HFONT mono = Font(-16, NONANTIALIASED_QUALITY);
  HFONT smooth = Font(-16, 0);
  SelectObject(dc_, mono);
  EXPECT_TRUE(ExtTextOutW(dc_, 2, 2, 0, nullptr, u"Quality", 7, nullptr));
  // A blank canvas gives an empty set, so this also proves that something was drawn.
  EXPECT_EQ(Colours(), std::set<COLORREF>{kInk});
  Clear();
  SelectObject(dc_, smooth);
  EXPECT_TRUE(ExtTextOutW(dc_, 2, 2, 0, nullptr, u"Quality", 7, nullptr));
  EXPECT_GT(Colours().size(), 2u);  // blended edges
  DeleteObject(mono);
  DeleteObject(smooth);
}

TEST_F(TextCanvas, ClippedAndAlignedText) {
  HFONT font = Font(-20, NONANTIALIASED_QUALITY);
  SelectObject(dc_, font);
  const RECT clip{10, 0, 30, 40};
  EXPECT_TRUE(ExtTextOutW(dc_, 0, 5, ETO_CLIPPED, &clip, u"WWWWWWWW", 8, nullptr));
  RECT box;
  // This has to come first: the box of a blank canvas has left 120 and right 0, which would pass
  // both checks below.
  ASSERT_FALSE(Colours(&box).empty());
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, 30);
  Clear();
  // Right-aligned text ends at the reference point; baseline-aligned text sits above it.
  SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);
  EXPECT_TRUE(ExtTextOutW(dc_, 60, 30, 0, nullptr, u"Tx", 2, nullptr));
  Colours(&box);
  EXPECT_LE(box.right, 60);
  // The lower bounds here and on the bottom also catch missing text, whose box would have right
  // and bottom at 0.
  EXPECT_GT(box.right, 50);
  EXPECT_LE(box.bottom, 30);
  EXPECT_GT(box.bottom, 25);
  EXPECT_EQ(GetTextAlign(dc_), TA_RIGHT | TA_BASELINE);
  DeleteObject(font);
}

TEST_F(TextCanvas, CalcRectOnlyMeasures) {
  HFONT font = Font(-16, 0);
  SelectObject(dc_, font);
  // Measuring replaces right and bottom but keeps the corner at (5, 5), hence the 5 added to the
  // expected width and height below.
  RECT r{5, 5, 6, 6};
  const int height = DrawTextW(dc_, u"two\nlines", -1, &r, DT_CALCRECT);
  EXPECT_TRUE(Colours().empty());
  SIZE one, two;
  GetTextExtentPoint32W(dc_, u"two", 3, &one);
  GetTextExtentPoint32W(dc_, u"lines", 5, &two);
  EXPECT_EQ(height, 2 * one.cy);
  EXPECT_EQ(r.right, 5 + std::max(one.cx, two.cx));
  EXPECT_EQ(r.bottom, 5 + height);
  // Drawn into that rectangle, the text stays inside it.
  EXPECT_EQ(DrawTextW(dc_, u"two\nlines", -1, &r, DT_LEFT), height);
  RECT box;
  Colours(&box);
  EXPECT_GE(box.left, r.left);
  EXPECT_LE(box.right, r.right);
  EXPECT_LE(box.bottom, r.bottom);
  EXPECT_EQ(DrawTextW(dc_, u"x", 1, nullptr, 0), 0);
  // The 3 and 4 are the left and right margins. Measuring from left 0 adds both to the text width.
  DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 0, 3, 4, 0};
  RECT margins{0, 0, 1, 1};
  DrawTextExA(dc_, "two", -1, &margins, DT_CALCRECT | DT_SINGLELINE, &params);
  EXPECT_EQ(margins.right, 3 + one.cx + 4);
  EXPECT_EQ(params.uiLengthDrawn, 3u);
  DeleteObject(font);
}

// Pillow measures the same DejaVu face at the same pixel size; neither side
// kerns pairs (Pillow's basic layout adds only 1/64 pixel per kerned pair).
TEST_F(TextCanvas, LineWidthsMatchPillow) {
  const char* texts[] = {"Hello, World", "AVATAR To Ty", "kerning: WAVE LTA", "iiiiiiiiii mmmm"};
  const int sizes[] = {11, 16, 24, 37};
  std::string script = "from PIL import ImageFont as F\n";
  for (int size : sizes) {
    // The script reaches the shell in double quotes and each text reaches Python in single ones,
    // so the texts must hold no quotes, dollar signs or backticks.
    script += "f = F.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', " + std::to_string(size) +
              ", layout_engine=F.Layout.BASIC)\n";
    for (const char* text : texts) script += std::string("print(f.getlength('") + text + "'))\n";
  }
  FILE* pipe = popen(("/usr/bin/python3 -c \"" + script + "\" 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<double> pillow;
  for (double width; fscanf(pipe, "%lf", &width) == 1;) pillow.push_back(width);
  // Four sizes by four texts make 16 widths. If Python, Pillow or the font file is missing, there
  // are fewer or the exit status is not zero, and the test is skipped.
  if (pclose(pipe) != 0 || pillow.size() != std::size(sizes) * std::size(texts))
    GTEST_SKIP() << "Pillow is not available";
  // The loops must run in the order the script printed, sizes outside and texts inside: the second
  // text at size 24 is width 2 * 4 + 1 = 9.
  size_t i = 0;
  for (int size : sizes) {
    HFONT font = Font(-size, 0);
    SelectObject(dc_, font);
    for (const char* text : texts) {
      RECT r{0, 0, 0, 0};
      DrawTextA(dc_, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
      // The rectangle holds whole pixels while Pillow's lengths can be fractions, so up to a pixel
      // of difference is allowed.
      EXPECT_NEAR(r.right, pillow[i++], 1.0) << text << " at " << size;
    }
    DeleteObject(font);
  }
}

}  // namespace
