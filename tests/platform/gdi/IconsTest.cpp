// Monochrome bitmaps, DIB rows copied into bitmaps, icons and cursors read
// back, and the system icon size.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DibHeader.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Icons.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

using gdi_test::Header;
using gdi_test::Info;

// Every pixel of a bitmap as the colours a memory DC reads.
std::vector<COLORREF> Pixels(HBITMAP bitmap) {
  BITMAP b{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof b, &b), int(sizeof b));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> out;
  for (int y = 0; y < b.bmHeight; ++y)
    for (int x = 0; x < b.bmWidth; ++x) out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

class Icons : public ::testing::Test {
 protected:
  void TearDown() override { ResetDisplay(); }
};

TEST_F(Icons, MonochromeBitmapsReadRowsPaddedTo16Bits) {
  // 17 pixels: 4 bytes a row (three used). Row 0: pixel 0 and 16 white;
  // row 1: pixel 8 white. The padding bytes are junk.
  const uint8_t bits[] = {0x80, 0x00, 0x80, 0xFF, 0x00, 0x80, 0x00, 0xFF};
  HBITMAP bitmap = CreateBitmap(17, 2, 1, 1, bits);
  ASSERT_NE(bitmap, nullptr);
  BITMAP b{};
  GetObjectW(bitmap, sizeof b, &b);
  EXPECT_EQ(b.bmBitsPixel, 1);
  EXPECT_EQ(b.bmPlanes, 1);
  const std::vector<COLORREF> px = Pixels(bitmap);
  const COLORREF white = RGB(255, 255, 255);
  for (int i = 0; i < 34; ++i) EXPECT_EQ(px[size_t(i)], (i == 0 || i == 16 || i == 17 + 8) ? white : 0u) << i;
  EXPECT_TRUE(DeleteObject(bitmap));

  HBITMAP blank = CreateBitmap(3, 1, 1, 1, nullptr);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(Pixels(blank), std::vector<COLORREF>(3, 0u));
  DeleteObject(blank);

  struct Refused {
    int width, height;
    UINT planes, bits;
  };
  for (Refused r : {Refused{0, 1, 1, 1}, Refused{1, 0, 1, 1}, Refused{32769, 1, 1, 1}, Refused{4, 4, 2, 1},
                    Refused{4, 4, 1, 8}, Refused{-1, 4, 1, 1}})
    EXPECT_EQ(CreateBitmap(r.width, r.height, r.planes, r.bits, nullptr), nullptr) << r.width << " " << r.planes;
}

TEST_F(Icons, SetDIBitsRoundTripsThroughGetDIBits) {
  // A 3 x 4 24-bit DIB, both row orders, into a 32-bit bitmap and back.
  for (int height : {4, -4}) {
    Header info = Info(3, height, 24);
    std::vector<uint8_t> dib(12 * 4);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = uint8_t(i * 7 + 1);
    for (int y = 0; y < 4; ++y) dib[size_t(y) * 12 + 9] = dib[size_t(y) * 12 + 10] = dib[size_t(y) * 12 + 11] = 0;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 3, 4);
    ASSERT_EQ(SetDIBits(nullptr, bitmap, 0, 4, dib.data(), info.info(), DIB_RGB_COLORS), 4);
    std::vector<uint8_t> back(dib.size(), 0);  // the row padding is not written
    Header out = Info(3, height, 24);
    ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 4, back.data(), out.info(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(back, dib) << height;
    // Top-down rows: the bitmap's first row is the DIB's first for a
    // negative height, its last for a positive one.
    const COLORREF top = Pixels(bitmap)[0];
    const size_t first = height < 0 ? 0 : 36;
    EXPECT_EQ(top, RGB(dib[first + 2], dib[first + 1], dib[first])) << height;
    DeleteObject(bitmap);
  }
}

TEST_F(Icons, SetDIBitsCopiesTheScanLinesAsked) {
  // Scan lines 1 and 2 of a bottom-up 1 x 4 DIB are rows 2 and 1 from the top;
  // the buffer begins with scan 1.
  Header info = Info(1, 4, 32);
  const uint32_t scans[] = {0x0000FF, 0x00FF00};  // scan 1 blue, scan 2 green
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 1, 4);
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 1, 2, scans, info.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(Pixels(bitmap), (std::vector<COLORREF>{0, RGB(0, 255, 0), RGB(0, 0, 255), 0}));
  // Past the DIB's last scan: nothing; lines cut to what is left.
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 4, 1, scans, info.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 3, 5, scans, info.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(Pixels(bitmap)[0], RGB(0, 0, 255));

  // A bitmap selected into another DC, a bad header, a null buffer: refused.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 1, scans, info.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(dc, bitmap, 0, 1, scans, info.info(), DIB_RGB_COLORS), 1);
  SelectObject(dc, old);
  DeleteDC(dc);
  Header bad = Info(1, 4, 5);
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 1, scans, bad.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 1, nullptr, info.info(), DIB_RGB_COLORS), 0);
  DeleteObject(bitmap);
}

TEST_F(Icons, SetDIBitsConvertsToTheBitmapsFormat) {
  // A screen-compatible bitmap at 16 bits keeps 5 bits a channel; a
  // monochrome one takes the nearer of black and white.
  SetScreenFormat(64, 64, 16);
  HDC screen = GetDC(nullptr);
  HBITMAP wide = CreateCompatibleBitmap(screen, 2, 1);
  Header info = Info(2, 1, 32);
  const uint32_t row[] = {0x00FF8040, 0x00303030};
  EXPECT_EQ(SetDIBits(screen, wide, 0, 1, row, info.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(Pixels(wide), (std::vector<COLORREF>{RGB(0xF8, 0x80, 0x40), RGB(0x30, 0x30, 0x30)}));
  ReleaseDC(nullptr, screen);
  DeleteObject(wide);

  HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
  EXPECT_EQ(SetDIBits(nullptr, mono, 0, 1, row, info.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(Pixels(mono), (std::vector<COLORREF>{RGB(255, 255, 255), 0}));
  DeleteObject(mono);
}

TEST_F(Icons, IconsAndCursorsKeepCopiesOfTheirBitmaps) {
  const size_t bitmaps = BitmapAndDCCount();
  const uint8_t mask_bits[] = {0xC0, 0, 0x40, 0};  // 2 x 2: row 0 both, row 1 the right one
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, mask_bits);
  HBITMAP color = CreateCompatibleBitmap(nullptr, 2, 2);
  Header info = Info(2, -2, 32);
  const uint32_t pixels[] = {0, 0, 0x112233, 0};
  SetDIBits(nullptr, color, 0, 2, pixels, info.info(), DIB_RGB_COLORS);

  ICONINFO make{FALSE, 1, 0, mask, color};
  HCURSOR cursor = CreateIconIndirect(&make);
  make.fIcon = TRUE;
  make.xHotspot = 0;
  HICON icon = CreateIconIndirect(&make);
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconCount(), 2u);
  // The originals go; the icon keeps what it copied.
  DeleteObject(mask);
  DeleteObject(color);

  ICONINFO got{};
  ASSERT_TRUE(GetIconInfo(cursor, &got));
  EXPECT_FALSE(got.fIcon);
  EXPECT_EQ(got.xHotspot, 1u);
  EXPECT_EQ(got.yHotspot, 0u);
  const COLORREF w = RGB(255, 255, 255);
  EXPECT_EQ(Pixels(got.hbmMask), (std::vector<COLORREF>{w, w, 0, w}));
  EXPECT_EQ(Pixels(got.hbmColor), (std::vector<COLORREF>{0, 0, RGB(0x11, 0x22, 0x33), 0}));
  DeleteObject(got.hbmMask);
  DeleteObject(got.hbmColor);
  ASSERT_TRUE(GetIconInfo(icon, &got));
  EXPECT_TRUE(got.fIcon);
  DeleteObject(got.hbmMask);
  DeleteObject(got.hbmColor);

  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(GetIconInfo(icon, &got));
  EXPECT_FALSE(DestroyCursor(LoadCursorW(nullptr, IDC_ARROW)));
  EXPECT_EQ(IconCount(), 0u);
  EXPECT_EQ(BitmapAndDCCount(), bitmaps);
}

TEST_F(Icons, RefusedIconsMakeNothing) {
  HBITMAP mono = CreateBitmap(4, 4, 1, 1, nullptr);
  HBITMAP deep = CreateCompatibleBitmap(nullptr, 4, 4);
  HBITMAP other_size = CreateCompatibleBitmap(nullptr, 4, 5);
  const ICONINFO cases[] = {
      {TRUE, 0, 0, nullptr, deep},     // no mask
      {TRUE, 0, 0, deep, deep},        // a mask of 32 bits
      {TRUE, 0, 0, mono, other_size},  // sizes differ
      {TRUE, 0, 0, mono, reinterpret_cast<HBITMAP>(uintptr_t{0x10})},
  };
  for (const ICONINFO& c : cases) EXPECT_EQ(CreateIconIndirect(&c), nullptr);
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  EXPECT_EQ(IconCount(), 0u);
  DeleteObject(mono);
  DeleteObject(deep);
  DeleteObject(other_size);
}

TEST_F(Icons, TheSystemIconSizeComesFromTheDisplay) {
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  SetSystemIconSize(48, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 48);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 1);
  ResetDisplay();
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
}

}  // namespace
