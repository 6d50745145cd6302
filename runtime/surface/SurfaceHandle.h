// cSurfaceHandle: the exported surface facade. A handle owns one
// implementation (never null: the shared error surface stands for none), a
// coordinate origin and a last-error word.
//
// Coordinates given to a handle are in its own system: the implementation gets
// them minus the origin (computed in 64 bits and kept inside the 32-bit range,
// so a far-off point stays far off). Sizes are never moved. For blits this
// handle is the SOURCE and dest the destination.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/surface/SurfaceImplementation.h"

class CFillData;

class cSurfaceHandle {
 public:
  cSurfaceHandle();
  // Tells the implementation the handle lets go, then releases it.
  ~cSurfaceHandle();
  // The exported destructor (286): the same work, but the handle stays alive
  // on the error surface. The caller's record outlives the call, and a store
  // made by a real destructor into its dying object may be dropped by the
  // compiler, leaving the record on a deleted implementation.
  void Destroy();
  cSurfaceHandle(const cSurfaceHandle&) = delete;
  // CloneFrom(other, -1, -1).
  cSurfaceHandle& operator=(const cSurfaceHandle& other);

  // Life cycle and identity.
  cSurfaceImplementation* Create(int32_t width, int32_t height, cSurfaceHandle* prototype);
  cSurfaceImplementation* CloneFrom(cSurfaceHandle* other, int32_t width, int32_t height);
  // Window-DC surfaces (GdiSurfaceHandle.cpp): on a borrowed DC (null: the
  // screen's, owned), or owning a window's DC.
  cSurfaceImplementation* CreateOnWindow(platform::HDC dc);
  cSurfaceImplementation* CreateOnWindowEx(platform::HWND window, int32_t whole_window);
  void Delete();
  int32_t Reset();
  void DeleteHandle(cSurfaceHandle* other);
  int32_t IsValid() const;
  cSurfaceHandle* GetRealHandle();
  uint32_t GetLastError() const { return lastError; }
  void NotifyAttach(uintptr_t a, cSurfaceHandle* other);
  void NotifyDetach(uintptr_t a, uintptr_t b);
  int32_t GetKind();
  int32_t GetDriverKind();

  // Information and origin.
  int32_t GetWidth();
  int32_t GetHeight();
  int32_t GetDepth();
  int32_t GetInfo(int32_t* width, int32_t* height, int32_t* depth);
  int32_t GetPitch();
  int32_t IsIndexed();
  int32_t HasAlpha();
  uint8_t* GetAlphaBuffer();
  int32_t GetAlphaPitch();
  void SetAlphaBuffer(uint8_t* plane, int32_t pitch);
  uint8_t* CreateAlphaBuffer();
  uint8_t* DetachAlphaBuffer(int32_t* pitch);
  int32_t CopyAlphaBuffer(const uint8_t* source, int32_t source_pitch);
  // A new heap handle on a surface viewing the alpha plane; null when none.
  cSurfaceHandle* GetAlphaSurface();
  void GetOrigin(int32_t* x, int32_t* y);
  void GetOriginPoint(platform::POINT* point);
  void SetOrigin(int32_t x, int32_t y);
  void SetOriginPoint(platform::POINT point);
  void OffsetOrigin(int32_t dx, int32_t dy);
  void GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
  void SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h);
  void ResetClipRect();
  // Saves the DC's clip region (null when it has none) and limits the DC to
  // this surface's clip rectangle in handle coordinates. The caller hands the
  // region back to SelectClipRegion.
  platform::HRGN CreateClipRegion(platform::HDC dc);

  // Pixels.
  void SetPixel(int32_t x, int32_t y, uint32_t native);
  void SetPixelColor(int32_t x, int32_t y, uint32_t colour);
  void SetPixelRGB(int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b);
  int32_t GetPixel(int32_t x, int32_t y, uint32_t* native);
  int32_t GetPixelColor(int32_t x, int32_t y, uint32_t* colour);
  int32_t GetPixelRGB(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b);
  // The direct forms read and write the pixel buffer: no origin, no clip
  // rectangle, nothing outside width x height.
  uint32_t GetPixelIndexDirect(int32_t x, int32_t y);
  void SetPixelIndexDirect(int32_t x, int32_t y, uint32_t index);
  uint32_t GetPixelDirect(int32_t x, int32_t y);
  void SetPixelDirect(int32_t x, int32_t y, uint32_t colour);
  uint8_t* Lock();
  void Unlock();
  platform::HDC GetDC();
  void ReleaseDC(platform::HDC dc);

  // Blits, copies and stretches.
  int32_t Blit(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags);
  int32_t BlitAll(cSurfaceHandle* dest, int32_t x, int32_t y, int32_t mode, int32_t effect, uintptr_t parameter,
                  uint32_t flags);
  int32_t BlitEx(cSurfaceHandle* dest, float fx, float fy, float f3, float f4, int32_t sx, int32_t sy,
                 uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                 uintptr_t h);
  int32_t CopyTo(cSurfaceHandle* dest);
  int32_t CopyRect(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h);
  int32_t BlitWithCallback(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                           int32_t h, int32_t mode, BlitCallback callback, uintptr_t user_value);
  int32_t BlitAllWithCallback(cSurfaceHandle* dest, BlitCallback callback, uintptr_t user_value, int32_t mode);
  int32_t BlitWithCallbackEx(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, uintptr_t e,
                             uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t l, uintptr_t m, uintptr_t o,
                             uintptr_t r);
  int32_t Stretch(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                  int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c, uint32_t d);
  int32_t StretchAll(cSurfaceHandle* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, uintptr_t a,
                     uintptr_t b, uintptr_t c, uint32_t d);
  int32_t StretchTo(cSurfaceHandle* dest, uint32_t flags);
  int32_t MirrorX(int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t MirrorXAll();
  int32_t MirrorY(int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t MirrorYAll();
  int32_t Rotate90(cSurfaceHandle* dest, int32_t quarter_turns);

  // Fills.
  int32_t Fill(uint32_t native);
  int32_t FillRGB(uint32_t r, uint32_t g, uint32_t b);
  int32_t FillColor(uint32_t colour);
  int32_t FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t native);
  int32_t FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
  int32_t FillRectRGB(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t r, uint32_t g, uint32_t b);
  int32_t GradientFillHook(int32_t x, int32_t y, int32_t w, int32_t h, uintptr_t p, uintptr_t e);

  // Palettes: the setters record ErrPaletteDepth on surfaces deeper than 8 bits.
  korvex::SharedPalette* GetPalette();
  int32_t GetPaletteEntries(platform::PALETTEENTRY* out, int32_t first, int32_t count);
  uint32_t GetPaletteEntryColor(int32_t index);
  int32_t GetNearestIndex(uint32_t colour);
  int32_t GetBlackSubstitute();
  int32_t SetPalette(korvex::SharedPalette* palette, int32_t remap);
  int32_t SetPaletteEntries(const platform::LOGPALETTE* entries, int32_t remap);
  int32_t SetPaletteFromSurface(cSurfaceHandle* other, int32_t remap);
  // The first 256 entries of a palette object as this surface's palette.
  int32_t SetPaletteFromHPALETTE(platform::HPALETTE palette, int32_t remap);
  int32_t ReplaceIndex(uint32_t new_colour, uint32_t old_colour);
  void RemapPixels(const uint8_t* table);
  void RemapToSurfacePalette(cSurfaceHandle* other);

  // Transparency and masks. 0xFFFFFFFF switches transparency off.
  void SetTransparentColor(uint32_t colour);
  uint32_t GetTransparentColor();
  uint32_t GetTransparentNative();
  int32_t IsFullyTransparent();
  int32_t GetOpaqueRect(platform::RECT* rect);
  int32_t CreateMask(CollisionMask* mask, uint32_t flags);

  // Bitmaps (BitmapFiles.cpp). Loads replace the pixels (and the size) of the
  // implementation; 0 with the last error set on failure. Load flags: 1 keep
  // this palette and remap, 4 take the bitmap's palette as it is. Save flags:
  // 1 header and colour table only, 2 alpha into the fourth byte at 32 bits.
  int32_t LoadDIB(const platform::BITMAPINFO* info, const uint8_t* bits, uint32_t flags);
  int32_t LoadBMPFromHandle(platform::HANDLE file, uint32_t size, uint32_t flags);
  int32_t LoadBMPA(const char* path, uint32_t flags);
  int32_t LoadBMPW(const char16_t* path, uint32_t flags);
  int32_t LoadBMPResource(platform::HINSTANCE module, uint32_t id, uint32_t flags);
  // info: room for the header and colour table or masks; bits: the rows (null:
  // right after the table), GetDIBSize bytes in all.
  int32_t SaveDIB(platform::BITMAPINFO* info, uint8_t* bits, uint32_t flags);
  int32_t SaveBMPToHandle(platform::HANDLE file, uint32_t flags);
  // An earlier file of that name stays when the save fails.
  int32_t SaveBMPA(const char* path, uint32_t flags);
  int32_t SaveBMPW(const char16_t* path, uint32_t flags);
  uint32_t GetDIBSize();
  // An icon (no hot spot) or a cursor of width x height (0: the system icon
  // size) showing this surface centred, shrunk to fit; pixels of `colour`
  // are transparent (SurfaceIcons.cpp). Null on failure.
  platform::HICON CreateIcon(int32_t width, int32_t height, uint32_t colour, const platform::POINT* hot_spot);
  // Fill styles (Fills.cpp): the rectangle in handle coordinates; the whole surface.
  int32_t FillRectWith(int32_t x, int32_t y, int32_t w, int32_t h, CFillData* fill);
  int32_t FillWith(CFillData* fill);
  // Drawing (SurfaceDrawing.cpp), in handle coordinates. A width-1 line is
  // drawn in software, clipped; wider lines need a device context.
  int32_t Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, uint32_t colour);
  // GDI shapes on the surface's device context (0 with ErrLockFailed without
  // one), clipped to the clip rectangle; an outline of width w lies inside
  // the box. points: count pairs of 32-bit x, y.
  int32_t EllipseGDI(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill_colour, int32_t pen_width,
                     uint32_t pen_colour, int32_t filled);
  int32_t Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, uint32_t colour);
  int32_t PolygonGDI(const platform::POINT* points, int32_t count, uint32_t fill_colour, int32_t pen_width,
                     uint32_t pen_colour, int32_t filled);
  int32_t Polygon(const platform::POINT* points, int32_t count, int32_t width, uint32_t colour);
  // Shapes with a fill style and an ink effect: drawn white into a mask on a
  // work surface, the fill ANDed into it, the result blitted transparently
  // with the effect. 0 when the shape lies outside the clip rectangle or a
  // work surface has no device context (ErrLockFailed).
  int32_t EllipseEx(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill, int32_t width,
                    CFillData* outline, uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter,
                    int32_t filled);
  int32_t EllipseBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, CFillData* outline,
                       uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t EllipseFill(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill, uint32_t blit_flags,
                      uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t RectangleEx(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill, int32_t width,
                      CFillData* outline, uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter,
                      int32_t filled);
  int32_t RectangleBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, CFillData* outline,
                         uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t RectangleFill(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill,
                        uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t PolygonEx(const platform::POINT* points, int32_t count, CFillData* fill, int32_t width, CFillData* outline,
                    uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter, int32_t filled);
  int32_t PolygonBlend(const platform::POINT* points, int32_t count, int32_t width, CFillData* outline,
                       uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t PolygonFill(const platform::POINT* points, int32_t count, CFillData* fill, uint32_t blit_flags,
                      uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t LineEx(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, CFillData* fill, uint32_t blit_flags,
                 uintptr_t unused, int32_t effect, uintptr_t parameter);
  int32_t RectangleSolid(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill_colour,
                         int32_t border, uint32_t border_colour, int32_t filled);
  int32_t Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, uint32_t colour);
  // Fills the area of the seed's colour (within tolerance per channel) around
  // (x, y); with an effect parameter the fill is drawn through a temporary
  // surface and blitted with the effect. The box (right, bottom exclusive)
  // when the pointers are given. 0 when nothing was filled or memory ran out.
  int32_t FloodFillEx(int32_t x, int32_t y, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom,
                      uint32_t colour, uint32_t blit_flags, int32_t tolerance, uintptr_t unused, int32_t effect,
                      uintptr_t parameter);
  int32_t FloodFill(int32_t x, int32_t y, uint32_t colour, uint32_t blit_flags, int32_t tolerance, uintptr_t unused,
                    int32_t effect, uintptr_t parameter);
  int32_t CropToOpaque(platform::RECT* rect);
  int32_t CropToOpaqueSimple();
  // Rotations into an existing destination, and into one made here.
  int32_t Rotate90Copy(cSurfaceHandle* dest, int32_t angle, int32_t antialias, uint32_t colour, int32_t key);
  int32_t RotateCopy(cSurfaceHandle* dest, double angle, int32_t antialias, uint32_t colour, int32_t key);
  int32_t Rotate90Into(cSurfaceHandle* dest, int32_t angle, int32_t antialias, uint32_t colour);
  int32_t RotateInto(cSurfaceHandle* dest, double angle, int32_t antialias, uint32_t colour);
  // Text: coordinates pass unchanged.
  int32_t TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l);
  int32_t TextOutW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l);
  int32_t DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m);
  int32_t DrawTextW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m);

  // Display and display-driver operations: forwarded unchanged.
  void EnumDisplayModes(uintptr_t a, uintptr_t b);
  int32_t EnterFullScreen(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
  void RestoreDisplayMode(uintptr_t a);
  void CopyDisplaySettingsFrom(cSurfaceHandle* other);
  int32_t WaitForSync();
  int32_t PresentFrame();
  int32_t AttachWindow(platform::HWND window);
  int32_t CallDriverHook4();
  int32_t CallDriverHook11(uintptr_t a);
  int32_t CallDriverHook16(uintptr_t a);
  void CallDriverHook75();
  int32_t CallDriverHook76(uintptr_t a, uintptr_t b);
  int32_t CallDriverHook77();
  void CallDriverHook83();
  void CallDriverHook85(uintptr_t a);
  void CallDriverHook86(uintptr_t a);

  cSurfaceImplementation* implementation;  // never null
  int32_t originX;
  int32_t originY;
  uint32_t lastError;  // korvex::ErrorCode of the last failure, 0 = none

 private:
  // Deletes the implementation unless it is the shared error surface.
  void ReleaseImplementation();
  int32_t X(int32_t x) const;  // x - originX, kept in range
  int32_t Y(int32_t y) const;
};

static_assert(sizeof(cSurfaceHandle) == 24);
static_assert(offsetof(cSurfaceHandle, originX) == 8 && offsetof(cSurfaceHandle, lastError) == 16);

// Free functions of the facade.
// The size of a w x h rectangle turned by angle degrees (non-finite: unchanged).
void GetRotatedSize(int32_t* width, int32_t* height, float angle);
cSurfaceHandle* NewSurface();             // null when memory is short
void DeleteSurface(cSurfaceHandle* handle);  // null: nothing
cSurfaceImplementation* GetImplementation(cSurfaceHandle* handle);
// Makes the region (null: none) the DC's clip region again and deletes it.
void SelectClipRegion(platform::HDC dc, platform::HRGN region);

// Where Create finds the DIB-section prototype for small driver surfaces.
// Filled when the prototype table is built; tests set their own.
struct PrototypeLookup {
  // The DIB-section prototype record of a depth class; null when none.
  cSurfaceHandle* (*dibSectionPrototype)(int32_t depth_class);
  // The type-5 prototype record a driver module registered (kind 5: the
  // Direct3D 9 module, 6: the Direct3D 8 module); null when none.
  cSurfaceHandle* (*driverTypeFivePrototype)(int32_t driver_kind);
};
void SetPrototypeLookup(const PrototypeLookup& lookup);
