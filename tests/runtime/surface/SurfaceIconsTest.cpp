// Icons and cursors made from surfaces through the exports, read back as the
// platform's mask and colour bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "korvex/KorvexOrdinals.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Icons.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
// A set bit of the one-bit mask reads back as white and marks a transparent pixel; a clear bit
// reads as black, 0.
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Picture {
  int w = 0, h = 0;
  std::vector<COLORREF> px;  // top row first
  COLORREF at(int x, int y) const { return px[size_t(y * w + x)]; }
};

// Copies the bitmap pixel by pixel through a memory device context. The bitmap stays the caller's,
// who must delete it.
Picture Read(HBITMAP bitmap) {
  BITMAP b{};
  EXPECT_NE(GetObjectW(bitmap, sizeof b, &b), 0);
  Picture p{b.bmWidth, b.bmHeight, {}};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.px.push_back(GetPixel(dc, x, y));
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // in before the caller frees this one.
  SelectObject(dc, old);
  DeleteDC(dc);
  return p;
}

// Take has already deleted the two bitmaps named in `info`, so only its flag and hot spot may
// still be used; the pixels live on in `mask` and `color`.
struct Icon {
  ICONINFO info{};
  Picture mask, color;
};

// Reads the icon back and destroys it.
Icon Take(HICON handle) {
  Icon icon;
  // GetIconInfo hands out new copies of both bitmaps, which the caller owns. They are deleted
  // below separately from the icon, or the object count in the first test would not balance.
  EXPECT_TRUE(GetIconInfo(handle, &icon.info));
  icon.mask = Read(icon.info.hbmMask);
  icon.color = Read(icon.info.hbmColor);
  DeleteObject(icon.info.hbmMask);
  DeleteObject(icon.info.hbmColor);
  EXPECT_TRUE(DestroyIcon(handle));
  return icon;
}

class SurfaceIcons : public ::testing::Test {
 protected:
  void SetUp() override { korvex_ord_594(); }
  void TearDown() override {
    // The surfaces are released while the thread is still inside the surface layer, which is left
    // only afterwards.
    for (cSurfaceHandle* s : surfaces_) korvex_ord_174(s);
    korvex_ord_461();
    ResetDisplay();
  }
  // Makes a filled 24-bit surface from the prototype record. SetUp must have entered the surface
  // layer first, because the prototypes exist only from then on. TearDown releases the result, so
  // a test must not.
  cSurfaceHandle* Surface(int w, int h, COLORREF fill) {
    cSurfaceHandle* prototype = nullptr;
    korvex_ord_172(&prototype, 24, 0, 0);
    cSurfaceHandle* s = korvex_ord_173();
    korvex_ord_372(s, w, h, prototype);
    EXPECT_EQ(korvex_ord_610(s), 1);
    korvex_ord_445(s, fill);
    surfaces_.push_back(s);
    return s;
  }
  std::vector<cSurfaceHandle*> surfaces_;
};

TEST_F(SurfaceIcons, SmallPicturesSitCentredWithTheKeyAsMask) {
  // 4 x 3 into 17 x 5 (mask rows of two 16-bit words): the picture at (6, 1).
  cSurfaceHandle* s = Surface(4, 3, RGB(10, 20, 30));
  korvex_ord_745(s, 0, 0, kKey);
  korvex_ord_745(s, 3, 2, RGB(200, 100, 50));
  const size_t objects = BitmapAndDCCount();
  const Icon icon = Take(korvex_ord_383(s, 17, 5, kKey, nullptr));
  EXPECT_EQ(BitmapAndDCCount(), objects);  // its own bitmaps are gone
  EXPECT_TRUE(icon.info.fIcon);
  EXPECT_EQ(icon.info.xHotspot, 0u);
  ASSERT_EQ(icon.mask.w, 17);
  ASSERT_EQ(icon.mask.h, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x) {
      // The spare room is halved and rounded down: (17 - 4) / 2 = 6 and (5 - 3) / 2 = 1.
      const bool inside = x >= 6 && x < 10 && y >= 1 && y < 4;
      // The border around the picture is expected to be as transparent as a pixel of the key
      // colour.
      COLORREF expected = kKey;
      if (inside) expected = x == 6 && y == 1 ? kKey : x == 9 && y == 3 ? RGB(200, 100, 50) : RGB(10, 20, 30);
      const bool transparent = expected == kKey;
      EXPECT_EQ(icon.mask.at(x, y), transparent ? kWhite : 0u) << x << "," << y;
      // Transparent pixels must be black here: drawing an icon combines the colour by xor where
      // the mask is set, and only 0 leaves the screen unchanged.
      EXPECT_EQ(icon.color.at(x, y), transparent ? 0u : expected) << x << "," << y;
    }
}

TEST_F(SurfaceIcons, AHotSpotMakesACursor) {
  cSurfaceHandle* s = Surface(2, 2, RGB(1, 2, 3));
  const POINT hot{3, 4};
  // Passing a hot spot is what turns the result into a cursor; with a null pointer the same call
  // makes an icon.
  const Icon cursor = Take(korvex_ord_383(s, 8, 8, kKey, &hot));
  EXPECT_FALSE(cursor.info.fIcon);
  EXPECT_EQ(cursor.info.xHotspot, 3u);
  EXPECT_EQ(cursor.info.yHotspot, 4u);
}

TEST_F(SurfaceIcons, ZeroSidesTakeTheSystemIconSize) {
  cSurfaceHandle* s = Surface(2, 2, RGB(1, 2, 3));
  SetSystemIconSize(24, 16);
  const Icon icon = Take(korvex_ord_383(s, 0, 0, kKey, nullptr));
  EXPECT_EQ(icon.mask.w, 24);
  EXPECT_EQ(icon.mask.h, 16);
  EXPECT_EQ(icon.color.w, 24);
  EXPECT_EQ(icon.color.h, 16);
  // Each side is replaced on its own: the width of 5 is kept and only the zero height becomes 16.
  const Icon narrow = Take(korvex_ord_383(s, 5, 0, kKey, nullptr));
  EXPECT_EQ(narrow.mask.w, 5);
  EXPECT_EQ(narrow.mask.h, 16);
  EXPECT_EQ(korvex_ord_383(s, -1, 4, kKey, nullptr), nullptr);
  EXPECT_EQ(IconCount(), 0u);
}

TEST_F(SurfaceIcons, LargePicturesShrinkKeepingTheirProportions) {
  struct Case {
    int sw, sh;
    RECT placed;  // where the picture lands in the 16 x 16 icon
  };
  // The longer side becomes 16 and the other follows, rounded down, then is centred. 40 x 20 gives
  // 16 x 8 from row 4; 17 x 3 gives 3 * 16 / 17 = 2.8, so 2 rows from row 7.
  for (const Case c : {Case{40, 20, {0, 4, 16, 12}}, Case{10, 40, {6, 0, 10, 16}}, Case{17, 3, {0, 7, 16, 9}}}) {
    cSurfaceHandle* s = Surface(c.sw, c.sh, RGB(40, 80, 120));
    const Icon icon = Take(korvex_ord_383(s, 16, 16, kKey, nullptr));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= c.placed.left && x < c.placed.right && y >= c.placed.top && y < c.placed.bottom;
        EXPECT_EQ(icon.mask.at(x, y), inside ? 0u : kWhite) << c.sw << "x" << c.sh << " " << x << "," << y;
      }
    EXPECT_EQ(icon.color.at((c.placed.left + c.placed.right) / 2, (c.placed.top + c.placed.bottom) / 2),
              RGB(40, 80, 120));
  }
}

TEST_F(SurfaceIcons, TheColourBitmapHasTheScreensFormat) {
  // Must come before the icon is made, since the colour bitmap takes its depth from the screen at
  // that point.
  SetScreenFormat(64, 64, 16);
  cSurfaceHandle* s = Surface(2, 2, RGB(0x13, 0x57, 0x9B));
  ICONINFO info{};
  // Take is not used here, because the bitmaps must still exist when their depths are queried; the
  // test frees all three objects itself.
  HICON icon = korvex_ord_383(s, 2, 2, kKey, nullptr);
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP b{};
  GetObjectW(info.hbmColor, sizeof b, &b);
  EXPECT_EQ(b.bmBitsPixel, 16);
  GetObjectW(info.hbmMask, sizeof b, &b);
  EXPECT_EQ(b.bmBitsPixel, 1);
  // Five bits are kept per channel and the low three are cleared: 0x13 becomes 0x10, 0x57 becomes
  // 0x50 and 0x9B becomes 0x98. Six bits of green would have given 0x54.
  EXPECT_EQ(Read(info.hbmColor).at(1, 1), RGB(0x10, 0x50, 0x98));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyIcon(icon);
}

}  // namespace
