// Memory DCs over DIB sections and copies of DIB pixels into them.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;

namespace {

BITMAPINFO Info(int width, int height, int bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  return info;
}

TEST(Gdi, DibSectionsKeepTheirRowOrder) {
  for (int height : {3, -3}) {
    BITMAPINFO info = Info(2, height, 24);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 1, 0, RGB(10, 20, 30));
    // Rows are 8 bytes (6 rounded up); the top row is the last in memory when bottom-up.
    const uint8_t* top = static_cast<const uint8_t*>(bits) + (height > 0 ? 2 * 8 : 0);
    EXPECT_EQ(top[3], 30);  // blue, green, red
    EXPECT_EQ(top[5], 10);
    EXPECT_FALSE(DeleteObject(bitmap));  // still selected
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(dc);
  }
  BITMAPINFO bad = Info(2, 2, 8);
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(Gdi, DibPixelsCopyAndStretchIntoADC) {
  // 2 x 2 source, top-down, 32 bits: red green / blue white.
  const uint32_t source[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  BITMAPINFO info = Info(2, -2, 32);
  BITMAPINFO target = Info(5, 4, 24);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &target, DIB_RGB_COLORS, nullptr, nullptr, 0);
  SelectObject(dc, bitmap);
  EXPECT_EQ(SetDIBitsToDevice(dc, 3, 1, 2, 2, 0, 0, 0, 2, source, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));
  // Stretched to 4 x 4 at the origin, clipped at the DC's edge.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, source, &info, DIB_RGB_COLORS, SRCCOPY), 4);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 255));
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
