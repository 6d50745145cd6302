// cDIBSectionSurface: a memory surface whose pixels live in a GDI DIB section
// (rows bottom-up). The base class's memory operations work on the bits; a
// memory DC is made on demand (counted) for GDI text and for blits to windows.
// It also switches the display to full screen and back.
// cDIBDCSurface: the same with its memory DC made once and kept for life.
#pragma once

#include "platform/display/Display.h"
#include "runtime/surface/SurfaceImplementation.h"

// EnumDisplayModes calls this for each mode with {width, height, bits per
// pixel}; a result of 0 stops the listing.
using DisplayModeCallback = int32_t (*)(const int32_t* mode, uintptr_t user_value);

class cDIBSectionSurface : public cSurfaceImplementation {
 public:
  cDIBSectionSurface();
  ~cDIBSectionSurface() override;

  // A new surface like this one over a fresh DIB section; null on failure or
  // when width x height does not fit.
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;
  void EnumDisplayModes(uintptr_t callback, uintptr_t user_value) override;
  // (window or 0, width, height, bits per pixel): 1 when the mode was set.
  int32_t EnterFullScreen(uintptr_t window, uintptr_t width, uintptr_t height, uintptr_t bits) override;
  void RestoreDisplayMode(uintptr_t window) override;
  void CopyDisplaySettings(cSurfaceImplementation* other) override;
  int32_t SetDepthAndPalette(int32_t depth) override;
  int32_t GetType() override;  // 3
  void SetDeviceOrigin(int32_t x, int32_t y) override;
  int32_t GetDeviceOrigin() override;
  int32_t HasDeviceOrigin() override;
  platform::HDC GetDC() override;
  void ReleaseDC(platform::HDC dc) override;
  int32_t BlitFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                     uintptr_t a, uintptr_t b, uintptr_t c) override;
  // To a window-DC surface a plain GDI copy; to others the memory blit.
  int32_t Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) override;
  int32_t StretchFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c) override;
  int32_t Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c,
                  uint32_t flags) override;
  int32_t SetPalette(korvex::SharedPalette* palette, int32_t remap) override;
  int32_t AttachWindow(platform::HWND window) override;

  // Fields after SurfaceState, in order.
  platform::HDC memoryDC = nullptr;  // while a DC is open
  int32_t originX = 0;               // device origin
  int32_t originY = 0;
  platform::HWND window = nullptr;  // gives the compatible DC; null: the screen
  int32_t dcUseCount = 0;           // outstanding GetDC calls
  platform::BITMAPINFOHEADER header{};  // biSize 40, biPlanes 1; biBitCount 16 at depth 15
  platform::HBITMAP dibSection = nullptr;
  platform::HGDIOBJ previousBitmap = nullptr;  // selected in memoryDC before the section
  int32_t fullScreen = 0;                      // set while EnterFullScreen's mode holds
  platform::RECT savedWindowRect{};
  platform::DEVMODEA savedMode{};
  int32_t savedStyle = 0;

 protected:
  // The DIB section's colour table from the palette (8 bits or less).
  void LoadColorTable(platform::HDC dc);
  // Steps of Create shared with cDIBDCSurface; keep_dc keeps the memory DC
  // with the section selected.
  cSurfaceImplementation* CreateSection(cDIBSectionSurface* made, int32_t width, int32_t height, bool keep_dc);
};

class cDIBDCSurface : public cDIBSectionSurface {
 public:
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;
  int32_t GetType() override;  // 4
  void SetDeviceOrigin(int32_t x, int32_t y) override;
  platform::HDC GetDC() override;  // its DC, not counted
  void ReleaseDC(platform::HDC dc) override;
};
