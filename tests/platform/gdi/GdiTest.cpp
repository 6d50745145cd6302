// Memory DCs over DIB sections, window DCs on the virtual screen, blits,
// clip regions, palettes and copies of DIB pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DibHeader.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

using gdi_test::Header;
using gdi_test::Info;

class Gdi : public ::testing::Test {
 protected:
  void TearDown() override { ResetDisplay(); }
};

TEST_F(Gdi, DibSectionsKeepTheirRowOrder) {
  for (int height : {3, -3}) {
    Header info = Info(2, height, 24);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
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
}

// Each accepted format stores a written colour in its own form; the others
// are refused.
TEST_F(Gdi, DibSectionFormats) {
  struct Case {
    const char* name;
    int width, height, bits;
    DWORD compression;
    UINT usage;
    uint32_t masks[3];
    uint32_t stored;  // little-endian value of the first pixel after SetPixel(0, 0, RGB(255, 128, 8))
    bool made;
  } cases[] = {
      {"8 bits, colour table", 2, 2, 8, BI_RGB, DIB_RGB_COLORS, {}, 3, true},
      {"8 bits, palette indexes", 2, 2, 8, BI_RGB, DIB_PAL_COLORS, {}, 2, true},
      {"16 bits 5:5:5", 2, 2, 16, BI_RGB, DIB_RGB_COLORS, {}, 0x7E01, true},
      {"16 bits 5:6:5 masks", 2, 2, 16, BI_BITFIELDS, DIB_RGB_COLORS, {0xF800, 0x7E0, 0x1F}, 0xFC01, true},
      {"16 bits, other masks", 2, 2, 16, BI_BITFIELDS, DIB_RGB_COLORS, {0xF00, 0xF0, 0xF}, 0, false},
      {"24 bits", 2, 2, 24, BI_RGB, DIB_RGB_COLORS, {}, 0xFF8008, true},
      {"32 bits", 2, 2, 32, BI_RGB, DIB_RGB_COLORS, {}, 0xFF8008, true},
      {"12 bits", 2, 2, 12, BI_RGB, DIB_RGB_COLORS, {}, 0, false},
      {"run-length", 2, 2, 8, BI_RLE8, DIB_RGB_COLORS, {}, 0, false},
      {"no width", 0, 2, 32, BI_RGB, DIB_RGB_COLORS, {}, 0, false},
      {"2^32 bytes", 32768, 32768, 32, BI_RGB, DIB_RGB_COLORS, {}, 0, false},
  };
  // A palette for the index form: entry 2 is the colour written.
  uint8_t block[sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)] = {};
  auto* log = reinterpret_cast<LOGPALETTE*>(block);
  log->palVersion = kPaletteVersion;
  log->palNumEntries = 4;
  log->palPalEntry[2] = {255, 128, 8, 0};
  HPALETTE palette = CreatePalette(log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Header info = Info(c.width, c.height, c.bits, c.compression);
    if (c.compression == BI_BITFIELDS) std::memcpy(info.colors, c.masks, sizeof c.masks);
    if (c.usage == DIB_PAL_COLORS) {
      auto* indexes = reinterpret_cast<WORD*>(info.colors);
      for (WORD i = 0; i < 256; ++i) indexes[i] = WORD(i % 4);
      info.h.biClrUsed = 4;
    } else if (c.bits == 8) {
      info.colors[3] = 0xFF8008;  // 0x00RRGGBB as an RGBQUAD
      info.h.biClrUsed = 4;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    SelectPalette(dc, palette, FALSE);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, info.info(), c.usage, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != nullptr, c.made);
    if (bitmap) {
      SelectObject(dc, bitmap);
      SetPixel(dc, 0, 0, RGB(255, 128, 8));
      uint32_t stored = 0;
      // Bottom-up: the top row is the last one.
      const int pitch = ((c.width * c.bits + 31) / 32) * 4;
      std::memcpy(&stored, static_cast<uint8_t*>(bits) + pitch * (c.height - 1), (c.bits + 7) / 8);
      EXPECT_EQ(stored, c.stored);
      EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
    } else {
      EXPECT_EQ(bits, nullptr);
    }
    DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
  }
  DeleteObject(palette);
}

TEST_F(Gdi, DibPixelsCopyAndStretchIntoADC) {
  // 2 x 2 source, top-down, 32 bits: red green / blue white.
  const uint32_t source[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  Header info = Info(2, -2, 32);
  Header target = Info(5, 4, 24);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, target.info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
  SelectObject(dc, bitmap);
  EXPECT_EQ(SetDIBitsToDevice(dc, 3, 1, 2, 2, 0, 0, 0, 2, source, info.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));
  // Stretched to 4 x 4 at the origin, clipped at the DC's edge.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, source, info.info(), DIB_RGB_COLORS, SRCCOPY), 4);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 255));
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// GetDIBits hands back the pixels, bottom row first, and a DIB of them
// stretches back to the same picture.
TEST_F(Gdi, GetDIBitsRoundTrip) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);  // 32 bits: the stock bitmap's depth
  SelectObject(dc, bitmap);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  SetPixel(dc, 2, 1, RGB(200, 100, 50));
  Header info = Info(0, 0, 24);
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, 2, nullptr, info.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.h.biSizeImage, 2u * 12u);
  EXPECT_EQ(info.h.biHeight, 2);
  std::vector<uint8_t> bits(info.h.biSizeImage);
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, 2, bits.data(), info.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(bits[6], 50);  // bottom row first: (2, 1) is the third pixel of row 0
  EXPECT_EQ(bits[12 + 2], 1);
  HDC other = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(other, 3, 2);
  SelectObject(other, copy);
  EXPECT_EQ(StretchDIBits(other, 0, 0, 3, 2, 0, 0, 3, 2, bits.data(), info.info(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(other, 0, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(other, 2, 1), RGB(200, 100, 50));
  // Selected in another DC: refused.
  EXPECT_EQ(GetDIBits(dc, copy, 0, 2, bits.data(), info.info(), DIB_RGB_COLORS), 0);
  DeleteDC(other);
  DeleteDC(dc);
  DeleteObject(copy);
  DeleteObject(bitmap);
}

// A screen-area DC puts its (0, 0) at its origin on the screen and never
// draws outside its area; window origins and clip regions move and limit it.
TEST_F(Gdi, ScreenAreaDCsDrawIntoTheScreen) {
  SetScreenFormat(64, 48, 32);
  HDC dc = CreateScreenAreaDC(POINT{10, 20}, RECT{10, 20, 30, 30});
  ASSERT_NE(dc, nullptr);
  SetPixel(dc, 0, 0, RGB(9, 9, 9));
  EXPECT_EQ(GetScreenPixel(10, 20), RGB(9, 9, 9));
  EXPECT_EQ(SetPixel(dc, 20, 0, RGB(9, 9, 9)), CLR_INVALID);  // past the area
  EXPECT_EQ(GetScreenPixel(30, 20), RGB(0, 0, 0));
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);

  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), ERROR_REGION);
  EXPECT_EQ(IntersectClipRect(dc, 2, 2, 100, 100), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 5, 5), SIMPLEREGION);  // only shrinks
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(SetPixel(dc, 1, 1, 0xFF), CLR_INVALID);
  SetWindowOrgEx(dc, -1, -1, nullptr);  // logical (-1, -1) at device (0, 0)
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  SetPixel(dc, 2, 2, RGB(7, 7, 7));
  EXPECT_EQ(GetScreenPixel(13, 23), RGB(7, 7, 7));

  // Blits and stretches from a memory DC land on the screen.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 2, 2);
  SelectObject(memory, bitmap);
  SetPixel(memory, 1, 1, RGB(50, 60, 70));
  SelectClipRgn(dc, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  EXPECT_TRUE(BitBlt(dc, 4, 4, 2, 2, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(GetScreenPixel(15, 25), RGB(50, 60, 70));
  EXPECT_TRUE(StretchBlt(dc, 0, 6, 4, 4, memory, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetScreenPixel(13, 29), RGB(50, 60, 70));
  EXPECT_EQ(GetScreenPixel(11, 27), RGB(0, 0, 0));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, memory, 0, 0, 0x00EE0086));  // SRCPAINT
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// Screens of 15 and 16 bits store 5:5:5 words; 8-bit ones indexes of the
// system palette, which a realised palette replaces.
TEST_F(Gdi, ScreenFormats) {
  for (int bits : {15, 16}) {
    SetScreenFormat(8, 8, bits);
    HDC dc = CreateScreenAreaDC(POINT{0, 0}, RECT{0, 0, 8, 8});
    SetPixel(dc, 1, 1, RGB(255, 0, 8));
    EXPECT_EQ(GetScreenValue(1, 1), 0x7C01u) << bits;
    ReleaseDC(nullptr, dc);
  }
  SetScreenFormat(8, 8, 8);
  uint8_t block[sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)] = {};
  auto* log = reinterpret_cast<LOGPALETTE*>(block);
  log->palVersion = kPaletteVersion;
  log->palNumEntries = 256;
  log->palPalEntry[77] = {10, 200, 30, 0};
  HPALETTE palette = CreatePalette(log);
  HDC dc = CreateScreenAreaDC(POINT{0, 0}, RECT{0, 0, 8, 8});
  SelectPalette(dc, palette, FALSE);
  EXPECT_EQ(RealizePalette(dc), 256u);
  SetPixel(dc, 2, 2, RGB(10, 200, 30));
  EXPECT_EQ(GetScreenValue(2, 2), 77u);
  PALETTEENTRY entry;
  EXPECT_EQ(GetSystemPaletteEntries(GetDC(nullptr), 77, 1, &entry), 1u);
  EXPECT_EQ(entry.peGreen, 200);
  ReleaseDC(nullptr, dc);
  DeleteObject(palette);
}

// Unscaled copies take whole rows between bitmaps of one form and convert
// without the stretch's buffers between others; they must land exactly where
// the pixel-by-pixel copy would, clipped on every side.
TEST_F(Gdi, RowCopiesMatchPixelCopies) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, int((seed >> 8) & 0xFFFF); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int bits = round % 2 ? 16 : 32;
    const int target_bits = round % 8 >= 4 ? 24 : bits;
    Header source_info = Info(7, round % 3 ? 6 : -6, bits), target_info = Info(9, -8, target_bits);
    void* source_bits = nullptr;
    HDC source = CreateCompatibleDC(nullptr), target = CreateCompatibleDC(nullptr);
    HBITMAP from = CreateDIBSection(source, source_info.info(), DIB_RGB_COLORS, &source_bits, nullptr, 0);
    HBITMAP to = CreateDIBSection(target, target_info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    SelectObject(source, from);
    SelectObject(target, to);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x) SetPixel(source, x, y, RGB(BYTE(next()), BYTE(next()), BYTE(next())));
    const int dx = next() % 13 - 3, dy = next() % 12 - 3, sx = next() % 10 - 2, sy = next() % 9 - 2;
    const int w = next() % 9 + 1, h = next() % 8 + 1;
    const bool through_dib = round % 4 >= 2;
    if (through_dib) {
      StretchDIBits(target, dx, dy, w, h, sx, source_info.h.biHeight > 0 ? 6 - sy - h : sy, w, h, source_bits,
                    source_info.info(), DIB_RGB_COLORS, SRCCOPY);
    } else {
      BitBlt(target, dx, dy, w, h, source, sx, sy, SRCCOPY);
    }
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 9; ++x) {
        const int fx = x - dx + sx, fy = y - dy + sy;
        const bool copied = x >= dx && x < dx + w && y >= dy && y < dy + h && fx >= 0 && fx < 7 && fy >= 0 && fy < 6;
        EXPECT_EQ(GetPixel(target, x, y), copied ? GetPixel(source, fx, fy) : RGB(0, 0, 0)) << x << "," << y;
      }
    }
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(from);
    DeleteObject(to);
  }
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Gdi, WindowDCsSitAtTheWindowOnTheScreen) {
  SetScreenFormat(200, 100, 32);
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"GdiPlain";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"GdiPlain", u"", 0, 30, 40, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HDC client = GetClientDC(window);
  HDC whole = GetWindowDC(window);
  SetPixel(client, 0, 0, RGB(1, 1, 1));
  EXPECT_EQ(GetScreenPixel(30, 40), RGB(1, 1, 1));
  EXPECT_EQ(SetPixel(client, 50, 0, 0), CLR_INVALID);
  SetPixel(whole, 49, 19, RGB(2, 2, 2));
  EXPECT_EQ(GetScreenPixel(79, 59), RGB(2, 2, 2));
  ReleaseDC(window, client);
  ReleaseDC(window, whole);
  DestroyWindow(window);
  EXPECT_EQ(GetClientDC(window), nullptr);
  UnregisterClassW(u"GdiPlain", nullptr);
}

}  // namespace

// A clip region saved from a DC and selected back restores the clip exactly;
// region rectangles are device coordinates, whatever the window origin.
TEST_F(Gdi, ClipRegionsSaveAndRestoreTheClip) {
  Header info = Info(8, 8, 32);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const int objects = GdiObjectCount();
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, saved), 0);  // no clip yet

  SetWindowOrgEx(dc, -2, -2, nullptr);
  IntersectClipRect(dc, 0, 0, 4, 4);  // logical, so device (2, 2)-(6, 6)
  ASSERT_EQ(GetClipRgn(dc, saved), 1);
  RECT rect{};
  ASSERT_TRUE(ReadRegion(saved, &rect));
  EXPECT_EQ(rect.left, 2);
  EXPECT_EQ(rect.bottom, 6);

  IntersectClipRect(dc, 1, 1, 2, 2);
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(1, 1, 1)), CLR_INVALID);
  EXPECT_EQ(SelectClipRgn(dc, saved), SIMPLEREGION);
  EXPECT_NE(SetPixel(dc, 0, 0, RGB(1, 1, 1)), CLR_INVALID);  // the saved clip is back
  EXPECT_EQ(SetPixel(dc, 4, 4, RGB(1, 1, 1)), CLR_INVALID);
  EXPECT_TRUE(DeleteObject(saved));  // the DC keeps a copy
  EXPECT_NE(SetPixel(dc, 3, 3, RGB(1, 1, 1)), CLR_INVALID);
  EXPECT_EQ(GdiObjectCount(), objects);

  EXPECT_EQ(SelectClipRgn(dc, reinterpret_cast<HRGN>(bitmap)), ERROR_REGION);
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  EXPECT_NE(SetPixel(dc, 5, 5, RGB(1, 1, 1)), CLR_INVALID);  // device (7, 7)
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
