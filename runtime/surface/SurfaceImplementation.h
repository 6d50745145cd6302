// cSurfaceImplementation: the abstract raster surface every surface kind
// derives from, also outside the library (display-driver modules link
// against this class). The state record comes right after the table pointer;
// the virtual operations keep their slot order.
//
// Coordinates are surface pixels (the facade has taken its origin off).
// Colours are 0x00BBGGRR; native values are the depth's pixel form. Pixel
// operations lock for themselves and do nothing (returning 0) when Lock fails.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/KorvexApi.h"
#include "runtime/raster/RasterRow.h"
#include "runtime/raster/SurfaceState.h"

class cSurfaceHandle;
class CEffectEx;
struct CollisionMask;

class KORVEX_CLASS_API cSurfaceImplementation : public SurfaceState {
 public:
  cSurfaceImplementation();
  // Shallow: copies the 23 state fields, takes no palette reference.
  cSurfaceImplementation(const cSurfaceImplementation& other);
  cSurfaceImplementation& operator=(const cSurfaceImplementation& other);

  // Slot order from here on.
  virtual ~cSurfaceImplementation();
  virtual void Delete();
  // A new surface of the same kind, depth, palette and transparent colour; null when none.
  virtual cSurfaceImplementation* Create(int32_t width, int32_t height) = 0;
  virtual int32_t DriverHook3();
  virtual int32_t DriverHook4();
  virtual void EnumDisplayModes(uintptr_t a, uintptr_t b);
  virtual int32_t EnterFullScreen(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
  virtual void RestoreDisplayMode(uintptr_t a);
  virtual void CopyDisplaySettings(cSurfaceImplementation* other);
  virtual int32_t WaitForSync();
  virtual int32_t DriverHook10();
  virtual int32_t DriverHook11(uintptr_t a);
  virtual int32_t AllocPixels(int32_t width, int32_t height);
  // Depths outside 0-32 are ignored.
  virtual void SetDepth(int32_t depth);
  virtual int32_t SetDepthAndPalette(int32_t depth);
  virtual int32_t GetType();
  virtual int32_t DriverHook16(uintptr_t a);
  virtual void SetDeviceOrigin(int32_t x, int32_t y);
  virtual int32_t GetDeviceOrigin();
  virtual int32_t HasDeviceOrigin();
  virtual int32_t Lock();
  virtual void Unlock();
  virtual int32_t IsWindowDC();
  virtual platform::HDC GetDC();
  virtual void ReleaseDC(platform::HDC dc);
  virtual void GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
  virtual void SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h);
  virtual void ResetClipRect();
  virtual void SetPixel(int32_t x, int32_t y, uint32_t value);
  virtual void SetPixelColor(int32_t x, int32_t y, uint32_t colour);
  virtual int32_t GetPixel(int32_t x, int32_t y, uint32_t* value);
  virtual int32_t GetPixelColor(int32_t x, int32_t y, uint32_t* colour);
  virtual int32_t BlitFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                             int32_t h, uintptr_t a, uintptr_t b, uintptr_t c);
  // Called on the SOURCE.
  virtual int32_t Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                       int32_t h, int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags);
  virtual int32_t BlitEx(cSurfaceImplementation* dest, float fx, float fy, float f3, float f4, int32_t sx,
                         int32_t sy, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                         uintptr_t f, uintptr_t g, uintptr_t h);
  virtual int32_t CopyRect(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h);
  virtual int32_t BlitWithCallback(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                   int32_t w, int32_t h, int32_t mode, BlitCallback callback,
                                   uintptr_t user_value);
  virtual int32_t BlitWithCallbackEx(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx,
                                     int32_t sy, uintptr_t e, uintptr_t f, uintptr_t g, uintptr_t h,
                                     uintptr_t l1, uintptr_t m1, uintptr_t l2, uintptr_t m2, uintptr_t o,
                                     uintptr_t r);
  virtual int32_t StretchFromDC(platform::HDC dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c);
  virtual int32_t Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                          int32_t sx, int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b,
                          uintptr_t c, uint32_t flags);
  virtual int32_t MirrorX(int32_t x, int32_t y, int32_t w, int32_t h);
  virtual int32_t MirrorY(int32_t x, int32_t y, int32_t w, int32_t h);
  virtual int32_t GetOpaqueRect(platform::RECT* rect);
  virtual int32_t GradientFillHook(int32_t x, int32_t y, int32_t w, int32_t h, uintptr_t p, uintptr_t e);
  virtual int32_t FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);
  virtual int32_t FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
  // angle in degrees, counter-clockwise on the screen; fill is a colour value.
  virtual int32_t Rotate(cSurfaceImplementation* dest, float angle, int32_t antialias, uint32_t fill,
                         int32_t key_flag);
  // Nonzero: a quarter turn clockwise, else counter-clockwise.
  virtual int32_t Rotate90(cSurfaceImplementation* dest, int32_t clockwise);
  virtual int32_t TextOutW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                           uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l);
  virtual int32_t TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                           uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l);
  virtual int32_t DrawTextW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                            uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l,
                            uintptr_t m);
  virtual int32_t DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                            uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l,
                            uintptr_t m);
  virtual int32_t IsFullyTransparent();
  virtual int32_t IsFullyOpaque();
  virtual int32_t ReplaceIndex(uint32_t new_colour, uint32_t old_colour);
  virtual void RemapToPalette(korvex::SharedPalette* palette);
  virtual void RemapPixels(const uint8_t* table);
  virtual int32_t SetPalette(korvex::SharedPalette* palette, int32_t remap);
  virtual int32_t SetPaletteEntries(const platform::LOGPALETTE* entries, int32_t remap);
  virtual int32_t SetPaletteFromSurface(cSurfaceImplementation* other, int32_t remap);
  virtual int32_t GetPaletteEntries(platform::PALETTEENTRY* out, int32_t first, int32_t count);
  virtual korvex::SharedPalette* GetPalette();
  virtual int32_t GetLogPalette(platform::LOGPALETTE* out);
  virtual int32_t GetNearestIndex(uint32_t colour);
  virtual uint32_t GetPaletteEntryColor(int32_t index);
  virtual int32_t GetBlackSubstitute();
  virtual int32_t AttachWindow(platform::HWND window);
  virtual int32_t HasCustomPixels();
  virtual int32_t ReadPixels(void* file);
  virtual int32_t WritePixels(void* file);
  virtual void SetTransparentColor(uint32_t colour);
  virtual uint32_t GetTransparentColor();
  virtual uint32_t GetTransparentNative();
  virtual void SetNoTransparency(int32_t a);
  virtual int32_t CreateMask(CollisionMask* mask, uint32_t flags);
  virtual void DriverHook75();
  virtual int32_t DriverHook76(uintptr_t a, uintptr_t b);
  virtual int32_t DriverHook77();
  virtual int32_t PresentFrame();
  virtual int32_t DriverHook79();
  virtual void DriverHook80();
  virtual void DriverHook81();
  virtual void DriverHook82();
  virtual void DriverHook83();
  virtual cSurfaceImplementation* GetRealSurface();
  virtual void DriverHook85(uintptr_t a);
  virtual void DriverHook86(uintptr_t a);
  virtual int32_t CanDrawLine();
  virtual int32_t DrawLine(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f);
  virtual int32_t DriverHook89();
  virtual int32_t BlitHook(cSurfaceImplementation* source, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                           int32_t w, int32_t h, int32_t mode, int32_t effect, uintptr_t parameter,
                           uint32_t flags);
  virtual int32_t DriverHook91();
  virtual int32_t StretchHook(cSurfaceImplementation* source, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                              int32_t sx, int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b,
                              uintptr_t c, uint32_t flags);
  virtual int32_t BlitExHook(cSurfaceImplementation* source, float fx, float fy, float f3, float f4, int32_t sx,
                             int32_t sy, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                             uintptr_t f, uintptr_t g, uintptr_t h);
  virtual int32_t CopyFromSurface(cSurfaceImplementation* source);
  virtual void AttachEffect(CEffectEx* effect);
  virtual void DetachEffect(CEffectEx* effect);
  virtual int32_t BindEffect(uintptr_t a, uintptr_t b, uintptr_t c);
  virtual void OnEffectParamChanged(uintptr_t a, uintptr_t b);
  virtual void OnAttach(uintptr_t a, cSurfaceHandle* handle, cSurfaceHandle* other);
  virtual void OnDetach(uintptr_t a, cSurfaceHandle* handle, cSurfaceHandle* other);

  // Exported members.
  // The blit between different depths: clips like Blit, takes a decoded effect
  // number (0-12) and its parameter.
  int32_t BlitAcrossDepths(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                           int32_t h, int32_t mode, int32_t effect, uint32_t parameter, uint32_t flags);
  // Attaches an outside plane (negative pitch: bottom-up); frees an owned one first.
  void SetAlphaBuffer(uint8_t* plane, int32_t pitch);
  // A zero-filled owned plane of height rows of width raised to a multiple of 4; null on failure.
  uint8_t* CreateAlphaBuffer();
  void FreeAlphaBuffer();
  // Gives up the plane: returns alphaRow0 and (when row_step is not null) alphaRowStep.
  uint8_t* DetachAlphaBuffer(int32_t* row_step);
  // Copies height rows of an outside plane into the own plane (made when missing); 0 on failure.
  int32_t CopyAlphaValues(const uint8_t* source, int32_t source_pitch);
  int32_t HasAlphaPlane();
  uint8_t* GetAlphaRow0();
  int32_t GetAlphaRowStep();
  int32_t GetRowStep();
  uint8_t* LockAndGetRow0();
  void UnlockRows(uintptr_t ignored);
  // Makes this an empty surface shaped like the prototype, with the given pitch.
  int32_t InitLike(cSurfaceImplementation* prototype, int32_t width, int32_t height, int32_t pitch);
  int32_t GetInfo(int32_t* width, int32_t* height, int32_t* depth);
  // w * h colour values, row by row: edges repeat outward beyond the clip rectangle.
  void ReadColorBlock(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out);
  // As ReadColorBlock, but the transparent colour outside the clip rectangle.
  void ReadColorRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out);
  uint32_t GetPixelColorUnchecked(int32_t x, int32_t y);
  uint32_t GetIndexUnchecked(int32_t x, int32_t y);
  void SetPixelColorUnchecked(int32_t x, int32_t y, uint32_t colour);
  int32_t SetIndexUnchecked(int32_t x, int32_t y, uint32_t value);

 protected:
  // The colour of an 8-bit index: the palette entry, or grey without a palette.
  uint32_t IndexColor(uint32_t index) const;
  // Clips (x, y, w, h) by the single-surface rule; false when nothing is left.
  bool ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
};

// The remap table from a source palette to a target palette (256 bytes);
// 0 when both palettes have 256 entries that all agree, else 1.
int32_t BuildRemapTable(uint8_t* table, korvex::SharedPalette* target, korvex::SharedPalette* source, int32_t reserve_black);
