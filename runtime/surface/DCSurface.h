// cDCSurface: a surface over a device context (of a window, its whole window,
// the screen, or one the caller gives). It has no addressable pixels: it
// receives and gives GDI blits and stretches, pixels and a clip region.
#pragma once

#include "runtime/surface/SurfaceImplementation.h"

class cDCSurface : public cSurfaceImplementation {
 public:
  cDCSurface() = default;
  // Releases an owned DC.
  ~cDCSurface() override;

  // Releases an owned DC first, then borrows the given one.
  void SetDC(platform::HDC dc);

  cSurfaceImplementation* Create(int32_t width, int32_t height) override;  // null
  int32_t SetDepthAndPalette(int32_t depth) override;                      // 1, nothing else
  int32_t GetType() override;                                              // 2
  void SetDeviceOrigin(int32_t x, int32_t y) override;
  // originY << 16 with originX in the low 16 bits.
  int32_t GetDeviceOrigin() override;
  int32_t HasDeviceOrigin() override;  // 1
  int32_t IsWindowDC() override;       // 1
  platform::HDC GetDC() override;      // the DC, not counted
  void ReleaseDC(platform::HDC dc) override;
  // The clip box; 0, 0, 0x7FFF, 0x7FFF without a clip region.
  void GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) override;
  // Shrinks the clip region; it never grows back.
  void SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void ResetClipRect() override;
  void SetPixel(int32_t x, int32_t y, uint32_t value) override;
  void SetPixelColor(int32_t x, int32_t y, uint32_t colour) override;
  int32_t GetPixel(int32_t x, int32_t y, uint32_t* value) override;
  int32_t GetPixelColor(int32_t x, int32_t y, uint32_t* colour) override;
  int32_t BlitFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                     uintptr_t a, uintptr_t b, uintptr_t c) override;
  // GDI copies: mode, effect, parameter and flags are ignored.
  int32_t Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) override;
  int32_t BlitWithCallback(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                           int32_t w, int32_t h, int32_t mode, BlitCallback callback,
                           uintptr_t user_value) override;
  int32_t StretchFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c) override;
  int32_t Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c,
                  uint32_t flags) override;
  int32_t MirrorX(int32_t x, int32_t y, int32_t w, int32_t h) override;
  int32_t MirrorY(int32_t x, int32_t y, int32_t w, int32_t h) override;
  int32_t FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) override;
  int32_t FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) override;
  int32_t TextOutW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) override;
  int32_t TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) override;
  int32_t DrawTextW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m) override;
  int32_t DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m) override;
  int32_t ReplaceIndex(uint32_t new_colour, uint32_t old_colour) override;
  int32_t SetPaletteEntries(const platform::LOGPALETTE* entries, int32_t remap) override;
  int32_t GetLogPalette(platform::LOGPALETTE* out) override;
  // The slot after OnDetach, which only this class and the error surface have.
  virtual int32_t DriverHook101(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);

  // Fields after SurfaceState, in order.
  platform::HDC dc = nullptr;
  platform::HWND window = nullptr;  // the window whose DC it is, or null
  int32_t ownsDC = 0;               // nonzero: obtained here, released by the destructor
  int32_t originX = 0;              // device origin (window origin of the DC)
  int32_t originY = 0;
};

// A surface borrowing the DC; with null, owning the screen's DC. Null when
// that fails.
cDCSurface* NewDCSurface(platform::HDC dc);
// A surface owning the window's DC (its whole-window DC when whole_window is
// set, else its client DC); null when there is none.
cDCSurface* NewWindowDCSurface(platform::HWND window, int32_t whole_window);

// Where a GDI copy to a window-DC surface lands: the destination's DC
// (released with its ReleaseDC) and the point moved by its device origin.
struct WindowDCTarget {
  platform::HDC dc;
  int32_t dx, dy;
};
WindowDCTarget WindowDCTargetOf(cSurfaceImplementation* dest, int32_t dx, int32_t dy);

// Device origins of the GDI surfaces: y in the high 16 bits, x in the low 16.
inline int32_t PackDeviceOrigin(int32_t x, int32_t y) {
  return int32_t((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF));
}
