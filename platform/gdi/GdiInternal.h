// Internal to platform/: the records behind bitmaps and DCs, shared by the GDI
// files (DCs and blits, shapes, text) and the virtual display.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace platform::gdi_internal {

// Pixels of a bitmap, a DIB section or the screen. Depths 1, 4, 8 (colour
// table), 16 (masks), 24 and 32 (blue, green, red[, unused]).
struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  bool bottomUp = false;
  int pitch = 0;                      // bytes per row, a multiple of 4
  uint32_t masks[3] = {0, 0, 0};      // red, green, blue of a 16-bit bitmap
  std::vector<RGBQUAD> colors;        // colour table at 8 bits or less
  std::vector<uint8_t> pixels;
  HDC selectedInto = nullptr;

  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(bottomUp ? height - 1 - y : y) * pitch; }
  uint32_t ReadNative(int x, int y);
  void WriteNative(int x, int y, uint32_t value);
  COLORREF ToColor(uint32_t native) const;
  uint32_t ToNative(COLORREF color) const;
  COLORREF Read(int x, int y) { return ToColor(ReadNative(x, y)); }
  void Write(int x, int y, COLORREF color) { WriteNative(x, y, ToNative(color)); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Binary raster operations of SetROP2 that lines and outlines honour.
constexpr int kRopXor = 7;
constexpr int kRopCopy = 13;

struct DeviceContext {
  Bitmap* bitmap = nullptr;  // never null: the stock bitmap, or the screen for screen DCs
  bool onScreen = false;     // window DCs: fixed to the screen, no bitmap selection
  POINT offset{0, 0};        // where device (0, 0) lies on the bitmap
  RECT area{0, 0, 0, 0};     // screen DCs: the part of the screen they may touch
  bool hasClip = false;
  RECT clip{0, 0, 0, 0};     // device coordinates
  POINT windowOrigin{0, 0};  // logical point mapped to device (0, 0)
  HGDIOBJ pen = nullptr;     // null: the stock black pen
  HGDIOBJ brush = nullptr;   // null: the stock white brush
  HGDIOBJ font = nullptr;    // null: the default font
  HPALETTE palette = nullptr;
  COLORREF textColor = 0;
  COLORREF backgroundColor = RGB(255, 255, 255);
  int backgroundMode = 2;  // OPAQUE
  UINT textAlign = 0;
  int rop2 = kRopCopy;
  POINT current{0, 0};

  // The bitmap rectangle drawing may touch: the bitmap, the screen area and
  // the clip together.
  RECT Limits() const;
  // Logical to bitmap coordinates.
  int X(int x) const { return x - windowOrigin.x + offset.x; }
  int Y(int y) const { return y - windowOrigin.y + offset.y; }
};

// One lock for every bitmap and DC; the drawing calls hold it throughout.
struct Objects {
  std::recursive_mutex mutex;
  std::map<void*, std::unique_ptr<Bitmap>> bitmaps;
  std::map<void*, std::unique_ptr<DeviceContext>> dcs;
};
Objects& Table();
DeviceContext* FindDC(HDC dc);
Bitmap* FindBitmap(void* handle);
Bitmap& Screen();

// Pixel writes of the drawing calls: inside the limits only, with the DC's
// ROP2 when `rop` is set.
void PlotPixel(DeviceContext& dc, const RECT& limits, int x, int y, COLORREF color, bool rop);

// The virtual display sets the screen's format (contents cleared) and its
// colour table (the system palette, used at 8 bits or less).
void ConfigureScreen(int width, int height, int bits_per_pixel);
void SetScreenColors(const PALETTEENTRY* entries, int count);

RECT Intersect(const RECT& a, const RECT& b);

}  // namespace platform::gdi_internal
