// cErrorSurface: the do-nothing surface. One shared instance stands for "no
// surface" in every empty facade and is never deleted.
#pragma once

#include "runtime/surface/SurfaceImplementation.h"

// Overrides surface operations with bodies that ignore their arguments, so an empty facade can
// call through its pointer without a null test. Overrides with a result return 0 or null; the void
// ones simply return. The class adds no data and its overrides change no inherited field, which
// lets one instance serve many holders at once. Operations not overridden here keep the base
// class's behaviour. Holders get the instance from SharedErrorSurface and must not delete it, so
// code that frees a surface has to tell it apart first.
class cErrorSurface : public cSurfaceImplementation {
 public:
  // Null for any size, so new surfaces can't be made from this one and a caller must check the
  // result.
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;
  int32_t DriverHook10() override;
  void SetDepth(int32_t depth) override;
  int32_t SetDepthAndPalette(int32_t depth) override;
  int32_t Lock() override;
  // The four outputs are not written. A caller that reads them afterwards must set them
  // beforehand.
  void GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) override;
  void SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void ResetClipRect() override;
  void SetPixel(int32_t x, int32_t y, uint32_t value) override;
  void SetPixelColor(int32_t x, int32_t y, uint32_t colour) override;
  // Returns 0 and leaves *value unwritten, so the result has to be checked before the value is
  // used; GetPixelColor works the same way.
  int32_t GetPixel(int32_t x, int32_t y, uint32_t* value) override;
  int32_t GetPixelColor(int32_t x, int32_t y, uint32_t* colour) override;
  int32_t Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) override;
  int32_t CopyRect(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) override;
  // The callback is never called, so work that a caller does inside it doesn't happen.
  int32_t BlitWithCallback(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                           int32_t w, int32_t h, int32_t mode, BlitCallback callback,
                           uintptr_t user_value) override;
  int32_t BlitWithCallbackEx(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                             uintptr_t e, uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t l1, uintptr_t m1,
                             uintptr_t l2, uintptr_t m2, uintptr_t o, uintptr_t r) override;
  int32_t StretchFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c) override;
  int32_t Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c,
                  uint32_t flags) override;
  int32_t MirrorX(int32_t x, int32_t y, int32_t w, int32_t h) override;
  int32_t MirrorY(int32_t x, int32_t y, int32_t w, int32_t h) override;
  // The rectangle is left unwritten along with the 0 result.
  int32_t GetOpaqueRect(platform::RECT* rect) override;
  int32_t FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) override;
  int32_t FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) override;
  int32_t Rotate90(cSurfaceImplementation* dest, int32_t quarter_turns) override;
  // None of the twelve words is used as a pointer here, so text and rectangles passed to the four
  // text calls are neither read nor changed.
  int32_t TextOutW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) override;
  int32_t TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) override;
  int32_t DrawTextW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m) override;
  int32_t DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m) override;
  int32_t IsFullyTransparent() override;
  int32_t IsFullyOpaque() override;
  int32_t ReplaceIndex(uint32_t new_colour, uint32_t old_colour) override;
  void RemapToPalette(korvex::SharedPalette* palette) override;
  void RemapPixels(const uint8_t* table) override;
  // The palette is not kept, so a later GetPalette still returns null and the caller's hold on it
  // is unchanged.
  int32_t SetPalette(korvex::SharedPalette* palette, int32_t remap) override;
  int32_t SetPaletteEntries(const platform::LOGPALETTE* entries, int32_t remap) override;
  int32_t SetPaletteFromSurface(cSurfaceImplementation* other, int32_t remap) override;
  // Returns 0 entries whatever count asks for, and out keeps its old contents.
  int32_t GetPaletteEntries(platform::PALETTEENTRY* out, int32_t first, int32_t count) override;
  // Always null here, so code that goes on to use the palette needs a null test.
  korvex::SharedPalette* GetPalette() override;
  int32_t GetLogPalette(platform::LOGPALETTE* out) override;
  int32_t GetNearestIndex(uint32_t colour) override;
  uint32_t GetPaletteEntryColor(int32_t index) override;
  int32_t GetBlackSubstitute() override;
  // The window is not remembered, so attaching one has no later effect on this surface.
  int32_t AttachWindow(platform::HWND window) override;
  // The 102nd operation, after OnDetach.
  virtual int32_t DriverHook101(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
};

// The shared instance; never deleted.
cErrorSurface* SharedErrorSurface();

// The shared bodies behind many exports: a constant result, or nothing, for a
// given number of arguments. One function per body; every ordinal of a body
// calls the same function.
namespace shared_body {
int32_t ReturnZero();
int32_t ReturnMinusOne();
int32_t ReturnOne();
void* ReturnThis(void* self);
// The 32-bit word at byte 12: an effect object's flags and a filter's image
// height sit there, so one export serves both.
uint32_t Word12(const void* self);
void DoNothing();
}  // namespace shared_body
