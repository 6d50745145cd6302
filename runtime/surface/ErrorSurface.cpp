/*
 * Implements the surface that draws nothing, the single instance of it, and a few constant-result
 * functions for exports. The surface's methods leave their parameters unnamed because they use
 * none of them, and they neither read nor write a field. SharedErrorSurface builds the instance on
 * its first call and returns the same pointer from then on. The functions in shared_body are
 * independent of the surface and keep no state.
 */
#include "runtime/surface/ErrorSurface.h"

#include <cstring>

#include <new>

cSurfaceImplementation* cErrorSurface::Create(int32_t, int32_t) { return nullptr; }
int32_t cErrorSurface::DriverHook10() { return 0; }
// Storing a depth here would show it to every holder of the shared instance, so the call is
// dropped. The same goes for the clip rectangle and palette setters below.
void cErrorSurface::SetDepth(int32_t) {}
int32_t cErrorSurface::SetDepthAndPalette(int32_t) { return 0; }
int32_t cErrorSurface::Lock() { return 0; }
void cErrorSurface::GetClipRect(int32_t*, int32_t*, int32_t*, int32_t*) {}
void cErrorSurface::SetClipRect(int32_t, int32_t, int32_t, int32_t) {}
void cErrorSurface::ResetClipRect() {}
void cErrorSurface::SetPixel(int32_t, int32_t, uint32_t) {}
void cErrorSurface::SetPixelColor(int32_t, int32_t, uint32_t) {}
int32_t cErrorSurface::GetPixel(int32_t, int32_t, uint32_t*) { return 0; }
int32_t cErrorSurface::GetPixelColor(int32_t, int32_t, uint32_t*) { return 0; }
// The destination is left as it was: a blit from this surface does not clear it or fill it with a
// colour.
int32_t cErrorSurface::Blit(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, uintptr_t, uint32_t) {
  return 0;
}
int32_t cErrorSurface::CopyRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cErrorSurface::BlitWithCallback(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, BlitCallback, uintptr_t) {
  return 0;
}
int32_t cErrorSurface::BlitWithCallbackEx(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, uintptr_t,
                                          uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                          uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cErrorSurface::StretchFromDC(platform::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cErrorSurface::Stretch(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t, uintptr_t, uintptr_t, uintptr_t, uint32_t) {
  return 0;
}
int32_t cErrorSurface::MirrorX(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cErrorSurface::MirrorY(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cErrorSurface::GetOpaqueRect(platform::RECT*) { return 0; }
int32_t cErrorSurface::FillRect(int32_t, int32_t, int32_t, int32_t, uint32_t) { return 0; }
int32_t cErrorSurface::FillRectColor(int32_t, int32_t, int32_t, int32_t, uint32_t) { return 0; }
int32_t cErrorSurface::Rotate90(cSurfaceImplementation*, int32_t) { return 0; }
int32_t cErrorSurface::TextOutW(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cErrorSurface::TextOutA(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cErrorSurface::DrawTextW(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                 uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cErrorSurface::DrawTextA(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                 uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
// With no pixels to judge, this and IsFullyOpaque both answer 0, so a 0 from one must not be taken
// as a yes from the other.
int32_t cErrorSurface::IsFullyTransparent() { return 0; }
int32_t cErrorSurface::IsFullyOpaque() { return 0; }
int32_t cErrorSurface::ReplaceIndex(uint32_t, uint32_t) { return 0; }
void cErrorSurface::RemapToPalette(korvex::SharedPalette*) {}
void cErrorSurface::RemapPixels(const uint8_t*) {}
int32_t cErrorSurface::SetPalette(korvex::SharedPalette*, int32_t) { return 0; }
int32_t cErrorSurface::SetPaletteEntries(const platform::LOGPALETTE*, int32_t) { return 0; }
int32_t cErrorSurface::SetPaletteFromSurface(cSurfaceImplementation*, int32_t) { return 0; }
int32_t cErrorSurface::GetPaletteEntries(platform::PALETTEENTRY*, int32_t, int32_t) { return 0; }
korvex::SharedPalette* cErrorSurface::GetPalette() { return nullptr; }
int32_t cErrorSurface::GetLogPalette(platform::LOGPALETTE*) { return 0; }
// 0 is also a valid palette index, so the result alone doesn't tell a match at entry 0 from having
// no palette.
int32_t cErrorSurface::GetNearestIndex(uint32_t) { return 0; }
// 0 is also the value of black, so it can't serve as a sign of failure.
uint32_t cErrorSurface::GetPaletteEntryColor(int32_t) { return 0; }
int32_t cErrorSurface::GetBlackSubstitute() { return 0; }
int32_t cErrorSurface::AttachWindow(platform::HWND) { return 0; }
int32_t cErrorSurface::DriverHook101(uintptr_t, uintptr_t, uintptr_t, uintptr_t) { return 0; }

cErrorSurface* SharedErrorSurface() {
  // Built on first use in static storage and never destroyed: handles in
  // other objects' static storage may still point at it while the library's
  // globals go away.
  alignas(cErrorSurface) static unsigned char storage[sizeof(cErrorSurface)];
  // The language runs this initialiser once, even when threads race to the first call. Only a
  // pointer is static here, so no destructor is registered for the object; a plain static
  // cErrorSurface would be destroyed at exit.
  static cErrorSurface* instance = new (storage) cErrorSurface;
  return instance;
}

namespace shared_body {
int32_t ReturnZero() { return 0; }
int32_t ReturnMinusOne() { return -1; }
int32_t ReturnOne() { return 1; }
// Passes the pointer through without reading it, so null comes back as null.
void* ReturnThis(void* self) { return self; }
// Reads bytes 12 to 15, so self must be non-null with at least 16 readable bytes. In a CEffectEx
// the virtual table pointer takes 8 bytes and the colour 4, which puts effectFlags at 12. Moving
// either field breaks the export.
uint32_t Word12(const void* self) {
  uint32_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(self) + 12, 4);
  return word;
}
void DoNothing() {}
}  // namespace shared_body
