#include "runtime/surface/SurfaceImplementation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/Raster8.h"
#include "runtime/surface/CpuFeatures.h"
#include "runtime/surface/SurfaceMemory.h"

namespace {

constexpr uint32_t kGreyOfIndex = 0x010101;  // index i reads as (i, i, i) without a palette

// Writes bytes_per_pixel bytes of value (little-endian) at p.
void StoreNative(uint8_t* p, int32_t bytes_per_pixel, uint32_t value) {
  for (int32_t b = 0; b < bytes_per_pixel; ++b) p[b] = uint8_t(value >> (8 * b));
}

}  // namespace

cSurfaceImplementation::cSurfaceImplementation() { flags |= CpuFeatures & kCpuFeatureMask; }

cSurfaceImplementation::cSurfaceImplementation(const cSurfaceImplementation& other) = default;
cSurfaceImplementation& cSurfaceImplementation::operator=(const cSurfaceImplementation& other) = default;

cSurfaceImplementation::~cSurfaceImplementation() {
  if (depth == 8) palette_access::Release(palette);
  if (flags & kOwnsAlphaPlane) FreeAlphaBuffer();
}

void cSurfaceImplementation::Delete() { delete this; }

int32_t cSurfaceImplementation::DriverHook3() { return 0; }
int32_t cSurfaceImplementation::DriverHook4() { return 0; }
void cSurfaceImplementation::EnumDisplayModes(uintptr_t, uintptr_t) {}
int32_t cSurfaceImplementation::EnterFullScreen(uintptr_t, uintptr_t, uintptr_t, uintptr_t) { return 0; }
void cSurfaceImplementation::RestoreDisplayMode(uintptr_t) {}
void cSurfaceImplementation::CopyDisplaySettings(cSurfaceImplementation*) {}
int32_t cSurfaceImplementation::WaitForSync() { return 0; }
int32_t cSurfaceImplementation::DriverHook10() { return -1; }
int32_t cSurfaceImplementation::DriverHook11(uintptr_t) { return 0; }
int32_t cSurfaceImplementation::AllocPixels(int32_t, int32_t) { return 0; }

void cSurfaceImplementation::SetDepth(int32_t new_depth) {
  int32_t depth_class = DepthClassOf(new_depth);
  if (depth_class < 0) return;
  depth = new_depth;
  depthClass = depth_class;
  bytesPerPixel = (new_depth + 7) / 8;
  rasterRow = &RasterRowOf(depth_class);
}

int32_t cSurfaceImplementation::SetDepthAndPalette(int32_t new_depth) {
  SetDepth(new_depth);
  bottomUp = 0;
  if (depth != 8) return 1;
  korvex::SharedPalette* fresh = palette_access::CreateDefault();
  if (!fresh) return 0;
  palette_access::Release(palette);
  palette = fresh;
  return 1;
}

int32_t cSurfaceImplementation::GetType() { return 1; }
int32_t cSurfaceImplementation::DriverHook16(uintptr_t) { return 0; }
void cSurfaceImplementation::SetDeviceOrigin(int32_t, int32_t) {}
int32_t cSurfaceImplementation::GetDeviceOrigin() { return 0; }
int32_t cSurfaceImplementation::HasDeviceOrigin() { return 0; }
int32_t cSurfaceImplementation::Lock() { return buffer ? 1 : 0; }
void cSurfaceImplementation::Unlock() {}
int32_t cSurfaceImplementation::IsWindowDC() { return 0; }
platform::HDC cSurfaceImplementation::GetDC() { return nullptr; }
void cSurfaceImplementation::ReleaseDC(platform::HDC) {}

void cSurfaceImplementation::GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (x) *x = clipLeft;
  if (y) *y = clipTop;
  if (w) *w = int32_t(int64_t(clipRight) - clipLeft);
  if (h) *h = int32_t(int64_t(clipBottom) - clipTop);
}

void cSurfaceImplementation::SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  clipLeft = std::max(x, 0);
  clipTop = std::max(y, 0);
  clipRight = int32_t(std::min<int64_t>(int64_t(x) + w, width));
  clipBottom = int32_t(std::min<int64_t>(int64_t(y) + h, height));
}

void cSurfaceImplementation::ResetClipRect() { SetClipRect(0, 0, width, height); }

bool cSurfaceImplementation::ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
  int64_t left = x, top = y, right = int64_t(x) + w, bottom = int64_t(y) + h;
  left = std::max<int64_t>(left, clipLeft);
  top = std::max<int64_t>(top, clipTop);
  right = std::min<int64_t>(right, clipRight);
  bottom = std::min<int64_t>(bottom, clipBottom);
  if (right <= left || bottom <= top) return false;
  x = int32_t(left);
  y = int32_t(top);
  w = int32_t(right - left);
  h = int32_t(bottom - top);
  return true;
}

uint32_t cSurfaceImplementation::IndexColor(uint32_t index) const {
  index &= 0xFF;
  if (!palette) return index * kGreyOfIndex;
  if (int32_t(index) >= palette_access::EntryCount(palette)) return 0;
  const platform::PALETTEENTRY& e = palette_access::Entries(palette)[index];
  return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16 | uint32_t(e.peFlags) << 24;
}

void cSurfaceImplementation::SetPixel(int32_t x, int32_t y, uint32_t value) {
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) return;
  if (buffer) {
    StoreNative(PixelAt(x, y), bytesPerPixel, value);
  } else if (Lock()) {
    if (row0) StoreNative(PixelAt(x, y), bytesPerPixel, value);
    Unlock();
  }
}

void cSurfaceImplementation::SetPixelColor(int32_t x, int32_t y, uint32_t colour) {
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) return;
  if (buffer) {
    rasterRow->StorePixel(this, x, y, colour);
  } else if (Lock()) {
    if (row0) rasterRow->StorePixel(this, x, y, colour);
    Unlock();
  }
}

int32_t cSurfaceImplementation::GetPixel(int32_t x, int32_t y, uint32_t* value) {
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) return 0;
  if (!Lock()) return 0;
  uint32_t v = rasterRow->LoadPixel(this, x, y);
  Unlock();
  if (value) *value = v;
  return 1;
}

int32_t cSurfaceImplementation::GetPixelColor(int32_t x, int32_t y, uint32_t* colour) {
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) return 0;
  if (!Lock()) return 0;
  uint32_t v = rasterRow->LoadPixel(this, x, y);
  Unlock();
  if (depth == 8) v = IndexColor(v);
  if (colour) *colour = v;
  return 1;
}

int32_t cSurfaceImplementation::BlitFromDC(platform::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}

int32_t cSurfaceImplementation::BlitEx(cSurfaceImplementation* dest, float fx, float fy, float f3, float f4,
                                       int32_t sx, int32_t sy, uintptr_t a, uintptr_t b, uintptr_t c,
                                       uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g, uintptr_t h) {
  if (!dest) return 0;
  return dest->BlitExHook(this, fx, fy, f3, f4, sx, sy, a, b, c, d, e, f, g, h);
}

int32_t cSurfaceImplementation::StretchFromDC(platform::HDC, int32_t, int32_t, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::GetOpaqueRect(platform::RECT*) { return 0; }
int32_t cSurfaceImplementation::GradientFillHook(int32_t, int32_t, int32_t, int32_t, uintptr_t, uintptr_t) {
  return 0;
}

int32_t cSurfaceImplementation::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
  if (!Lock()) return 0;
  int32_t filled = 0;
  if (row0 && ClipRect(x, y, w, h)) {
    uint8_t* line = PixelAt(x, y);
    while (h--) {
      if (bytesPerPixel == 1) {
        std::memset(line, int(value & 0xFF), size_t(w));
      } else {
        for (int32_t i = 0; i < w; ++i) StoreNative(line + int64_t(i) * bytesPerPixel, bytesPerPixel, value);
      }
      line += rowStep;
    }
    filled = 1;
  }
  Unlock();
  return filled;
}

int32_t cSurfaceImplementation::FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (!Lock()) return 0;
  int32_t filled = 0;
  if (row0 && ClipRect(x, y, w, h)) {
    if (depth == 8) {
      uint32_t index = colour & kIndexFlag ? colour & 0xFF : uint32_t(GetNearestIndex(colour));
      uint8_t* line = PixelAt(x, y);
      while (h--) {
        std::memset(line, int(index & 0xFF), size_t(w));
        line += rowStep;
      }
    } else {
      rasterRow->FillBlock(this, x, y, rowStep, w, h, colour);
    }
    filled = 1;
  }
  Unlock();
  return filled;
}

int32_t cSurfaceImplementation::TextOutW(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                         uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::TextOutA(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                         uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::DrawTextW(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                          uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                          uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::DrawTextA(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                          uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                          uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::IsFullyTransparent() { return 0; }
int32_t cSurfaceImplementation::IsFullyOpaque() { return 0; }

int32_t cSurfaceImplementation::ReplaceIndex(uint32_t new_colour, uint32_t old_colour) {
  if (!Lock()) return 0;
  if (row0 && width > 0 && height > 0) {
    if (depth == 8) {
      uint8_t new_index = uint8_t(GetNearestIndex(new_colour));
      uint8_t old_index = uint8_t(GetNearestIndex(old_colour));
      for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = PixelAt(0, y);
        for (int32_t x = 0; x < width; ++x)
          if (p[x] == old_index) p[x] = new_index;
      }
    } else {
      rasterRow->ReplaceColor(this, 0, 0, width, height, width * bytesPerPixel, new_colour, old_colour);
    }
  }
  Unlock();
  return 1;
}

void cSurfaceImplementation::RemapToPalette(korvex::SharedPalette* other) {
  if (!palette || !other || other == palette) return;
  uint8_t table[256];
  if (BuildRemapTable(table, palette, other, 1) == 1) RemapPixels(table);
}

void cSurfaceImplementation::RemapPixels(const uint8_t* table) {
  if (!table || depth != 8 || !Lock()) return;
  if (row0) RemapIndices(this, rowStep, width, height, table);
  Unlock();
}

int32_t cSurfaceImplementation::SetPalette(korvex::SharedPalette* new_palette, int32_t remap) {
  if (new_palette == palette) return 1;
  if (depth != 8) return 0;
  if (remap == 1 && buffer && width > 0 && height > 0) {
    if (!palette) return 0;
    uint8_t table[256];
    if (BuildRemapTable(table, new_palette, palette, 1) == 1) RemapPixels(table);
  }
  palette_access::AddRef(new_palette);
  palette_access::Release(palette);
  palette = new_palette;
  return 1;
}

int32_t cSurfaceImplementation::SetPaletteEntries(const platform::LOGPALETTE* entries, int32_t remap) {
  if (!entries) return 0;
  korvex::SharedPalette* created = palette_access::Create(entries);
  if (!created) return 0;
  int32_t result = SetPalette(created, remap);
  palette_access::Release(created);
  return result;
}

int32_t cSurfaceImplementation::SetPaletteFromSurface(cSurfaceImplementation* other, int32_t remap) {
  if (!other || other->depth != 8 || !other->palette) return 0;
  return SetPalette(other->palette, remap);
}

int32_t cSurfaceImplementation::GetPaletteEntries(platform::PALETTEENTRY* out, int32_t first, int32_t count) {
  if (depth > 8 || !palette) return 0;
  const int32_t entries = palette_access::EntryCount(palette);
  if (!out) return entries;
  if (uint32_t(first) >= uint32_t(entries) || count < 1) return 0;
  const int32_t copied = std::min(count, entries - first);
  std::memcpy(out, palette_access::Entries(palette) + first, size_t(copied) * sizeof(platform::PALETTEENTRY));
  return count;
}

korvex::SharedPalette* cSurfaceImplementation::GetPalette() { return palette; }

int32_t cSurfaceImplementation::GetLogPalette(platform::LOGPALETTE* out) {
  if (depth > 8 || !palette || !out) return 0;
  const int32_t entries = palette_access::EntryCount(palette);
  out->palVersion = platform::kPaletteVersion;
  out->palNumEntries = platform::WORD(entries);
  GetPaletteEntries(out->palPalEntry, 0, entries);
  return entries;
}

int32_t cSurfaceImplementation::GetNearestIndex(uint32_t colour) {
  if (!palette) return 0;
  return palette_access::NearestIndex(palette, colour & 0x00FFFFFF, 0);
}

uint32_t cSurfaceImplementation::GetPaletteEntryColor(int32_t index) {
  if (!palette || uint32_t(index) >= uint32_t(palette_access::EntryCount(palette))) return 0;
  return IndexColor(uint32_t(index)) & 0x00FFFFFF;
}

int32_t cSurfaceImplementation::GetBlackSubstitute() {
  return palette ? palette_access::BlackSubstitute(palette) : 4;
}

int32_t cSurfaceImplementation::AttachWindow(platform::HWND) { return 1; }
int32_t cSurfaceImplementation::HasCustomPixels() { return 0; }
int32_t cSurfaceImplementation::ReadPixels(void*) { return 0; }
int32_t cSurfaceImplementation::WritePixels(void*) { return 0; }

void cSurfaceImplementation::SetTransparentColor(uint32_t colour) {
  transparentColor = colour;
  transparentNative = 0;
  if (colour == 0) return;  // black is transparent with native 0 at every depth
  const uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  switch (depth) {
    case 8:
      transparentNative = uint32_t(GetNearestIndex(colour));
      if (palette) transparentColor = IndexColor(transparentNative) & 0x00FFFFFF;
      break;
    case 15:
      transparentNative = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      transparentColor = (b >> 3) << 19 | (g >> 3) << 11 | (r >> 3) << 3;
      break;
    case 16:
      transparentNative = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
      transparentColor = (b >> 3) << 19 | (g >> 2) << 10 | (r >> 3) << 3;
      break;
    case 24:
    case 32:
      transparentNative = r << 16 | g << 8 | b;
      break;
    default:
      break;
  }
}

uint32_t cSurfaceImplementation::GetTransparentColor() { return transparentColor; }
uint32_t cSurfaceImplementation::GetTransparentNative() { return transparentNative; }
void cSurfaceImplementation::SetNoTransparency(int32_t) {}
int32_t cSurfaceImplementation::CreateMask(CollisionMask*, uint32_t) { return 0; }
void cSurfaceImplementation::DriverHook75() {}
int32_t cSurfaceImplementation::DriverHook76(uintptr_t, uintptr_t) { return 0; }
int32_t cSurfaceImplementation::DriverHook77() { return 0; }
int32_t cSurfaceImplementation::PresentFrame() { return 0; }
int32_t cSurfaceImplementation::DriverHook79() { return 0; }
void cSurfaceImplementation::DriverHook80() {}
void cSurfaceImplementation::DriverHook81() {}
void cSurfaceImplementation::DriverHook82() {}
void cSurfaceImplementation::DriverHook83() {}
cSurfaceImplementation* cSurfaceImplementation::GetRealSurface() { return this; }
void cSurfaceImplementation::DriverHook85(uintptr_t) {}
void cSurfaceImplementation::DriverHook86(uintptr_t) {}
int32_t cSurfaceImplementation::CanDrawLine() { return 0; }
int32_t cSurfaceImplementation::DrawLine(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::DriverHook89() { return 0; }
int32_t cSurfaceImplementation::BlitHook(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                         int32_t, int32_t, int32_t, uintptr_t, uint32_t) {
  return 0;
}
int32_t cSurfaceImplementation::DriverHook91() { return 0; }
int32_t cSurfaceImplementation::StretchHook(cSurfaceImplementation*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                            int32_t, int32_t, int32_t, uintptr_t, uintptr_t, uintptr_t,
                                            uint32_t) {
  return 0;
}
int32_t cSurfaceImplementation::BlitExHook(cSurfaceImplementation*, float, float, float, float, int32_t, int32_t,
                                           uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                           uintptr_t, uintptr_t) {
  return 0;
}
int32_t cSurfaceImplementation::CopyFromSurface(cSurfaceImplementation*) { return 0; }
void cSurfaceImplementation::AttachEffect(CEffectEx*) {}
void cSurfaceImplementation::DetachEffect(CEffectEx*) {}
int32_t cSurfaceImplementation::BindEffect(uintptr_t, uintptr_t, uintptr_t) { return 0; }
void cSurfaceImplementation::OnEffectParamChanged(uintptr_t, uintptr_t) {}
void cSurfaceImplementation::OnAttach(uintptr_t, cSurfaceHandle*, cSurfaceHandle*) {}
void cSurfaceImplementation::OnDetach(uintptr_t, cSurfaceHandle*, cSurfaceHandle*) {}

// Alpha plane.

void cSurfaceImplementation::SetAlphaBuffer(uint8_t* plane, int32_t pitch) {
  if (flags & kOwnsAlphaPlane) FreeAlphaBuffer();
  const int32_t abs_pitch = int32_t(std::abs(int64_t(pitch)));
  alphaRow0 = plane;
  alphaPitch = abs_pitch;
  alphaRowStep = pitch;
  alphaBuffer = plane && pitch < 0 && height > 1 ? plane - int64_t(abs_pitch) * (height - 1) : plane;
  flags &= ~kOwnsAlphaPlane;
}

uint8_t* cSurfaceImplementation::CreateAlphaBuffer() {
  if (flags & kOwnsAlphaPlane) FreeAlphaBuffer();
  const int64_t plane_pitch = (int64_t(std::max(width, 0)) + 3) & ~int64_t(3);
  const int64_t bytes = surface_memory::BlockBytes(plane_pitch, std::max(height, 0), 0);
  uint8_t* plane = bytes < 0 ? nullptr : surface_memory::Allocate(bytes, true);
  if (!plane) {
    alphaBuffer = alphaRow0 = nullptr;
    alphaPitch = alphaRowStep = 0;
    return nullptr;
  }
  alphaBuffer = alphaRow0 = plane;
  alphaPitch = alphaRowStep = int32_t(plane_pitch);
  flags |= kOwnsAlphaPlane;
  return plane;
}

void cSurfaceImplementation::FreeAlphaBuffer() {
  if (flags & kOwnsAlphaPlane) surface_memory::Free(alphaBuffer);
  flags &= ~kOwnsAlphaPlane;
  alphaBuffer = alphaRow0 = nullptr;
}

uint8_t* cSurfaceImplementation::DetachAlphaBuffer(int32_t* row_step) {
  flags &= ~kOwnsAlphaPlane;
  uint8_t* plane = alphaRow0;
  if (row_step) *row_step = alphaRowStep;
  alphaBuffer = alphaRow0 = nullptr;
  return plane;
}

int32_t cSurfaceImplementation::CopyAlphaValues(const uint8_t* source, int32_t source_pitch) {
  if (!source) return 0;
  if (!alphaRow0 && !CreateAlphaBuffer()) return 0;
  if (source_pitch == 0) source_pitch = alphaRowStep;
  const size_t row_bytes = size_t(std::min<int64_t>(std::abs(int64_t(source_pitch)), alphaPitch));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(AlphaAt(0, y), source + int64_t(y) * source_pitch, row_bytes);
  return 1;
}

int32_t cSurfaceImplementation::HasAlphaPlane() { return alphaRow0 ? 1 : 0; }
uint8_t* cSurfaceImplementation::GetAlphaRow0() { return alphaRow0; }
int32_t cSurfaceImplementation::GetAlphaRowStep() { return alphaRowStep; }
int32_t cSurfaceImplementation::GetRowStep() { return rowStep; }

uint8_t* cSurfaceImplementation::LockAndGetRow0() {
  Lock();
  return row0;
}

void cSurfaceImplementation::UnlockRows(uintptr_t) { Unlock(); }

int32_t cSurfaceImplementation::InitLike(cSurfaceImplementation* prototype, int32_t new_width, int32_t new_height,
                                         int32_t new_pitch) {
  width = new_width;
  height = new_height;
  clipLeft = clipTop = 0;
  clipRight = new_width;
  clipBottom = new_height;
  depth = prototype->depth;
  depthClass = prototype->depthClass;
  transparentColor = prototype->transparentColor;
  transparentNative = prototype->transparentNative;
  bytesPerPixel = prototype->bytesPerPixel;
  bottomUp = prototype->bottomUp;
  rasterRow = prototype->rasterRow;
  pitch = new_pitch;
  rowStep = bottomUp ? -new_pitch : new_pitch;
  buffer = row0 = nullptr;
  palette_access::AddRef(prototype->palette);
  palette = prototype->palette;
  alphaBuffer = alphaRow0 = nullptr;
  alphaPitch = alphaRowStep = 0;
  flags &= ~kOwnsAlphaPlane;
  return 1;
}

int32_t cSurfaceImplementation::GetInfo(int32_t* w, int32_t* h, int32_t* d) {
  if (w) *w = width;
  if (h) *h = height;
  if (d) *d = depth;
  return 1;
}

uint32_t cSurfaceImplementation::GetPixelColorUnchecked(int32_t x, int32_t y) {
  uint32_t v = rasterRow->LoadPixel(this, x, y);
  return depth == 8 ? IndexColor(v) : v;
}

uint32_t cSurfaceImplementation::GetIndexUnchecked(int32_t x, int32_t y) {
  return row0[int64_t(y) * rowStep + x];
}

void cSurfaceImplementation::SetPixelColorUnchecked(int32_t x, int32_t y, uint32_t colour) {
  rasterRow->StorePixel(this, x, y, colour);
}

int32_t cSurfaceImplementation::SetIndexUnchecked(int32_t x, int32_t y, uint32_t value) {
  row0[int64_t(y) * rowStep + x] = uint8_t(value);
  return x;
}

void cSurfaceImplementation::ReadColorBlock(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
  if (!out || w <= 0 || h <= 0) return;
  const bool inside = x >= clipLeft && y >= clipTop && int64_t(x) + w <= clipRight &&
                      int64_t(y) + h < clipBottom;
  for (int32_t j = 0; j < h; ++j) {
    for (int32_t i = 0; i < w; ++i) {
      uint32_t colour = 0;
      if (inside) {
        colour = GetPixelColorUnchecked(x + i, y + j);
      } else {
        int32_t cx = int32_t(std::clamp<int64_t>(int64_t(x) + i, clipLeft, int64_t(clipRight) - 1));
        int32_t cy = int32_t(std::clamp<int64_t>(int64_t(y) + j, clipTop, int64_t(clipBottom) - 1));
        GetPixelColor(cx, cy, &colour);
      }
      *out++ = colour;
    }
  }
}

void cSurfaceImplementation::ReadColorRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
  if (!out || w <= 0 || h <= 0) return;
  const bool inside = x >= clipLeft && y >= clipTop && int64_t(x) + w <= clipRight &&
                      int64_t(y) + h < clipBottom;
  for (int32_t j = 0; j < h; ++j) {
    for (int32_t i = 0; i < w; ++i) {
      const int64_t px = int64_t(x) + i, py = int64_t(y) + j;
      uint32_t colour = transparentColor;
      if (inside) {
        colour = GetPixelColorUnchecked(int32_t(px), int32_t(py));
      } else if (px >= clipLeft && px < clipRight && py >= clipTop && py < clipBottom) {
        colour = 0;
        GetPixelColor(int32_t(px), int32_t(py), &colour);
      }
      *out++ = colour;
    }
  }
}

int32_t BuildRemapTable(uint8_t* table, korvex::SharedPalette* target, korvex::SharedPalette* source, int32_t reserve_black) {
  if (!table || !target || !source) return 0;
  const int32_t target_count = palette_access::EntryCount(target);
  const int32_t source_count = palette_access::EntryCount(source);
  const platform::PALETTEENTRY* t = palette_access::Entries(target);
  const platform::PALETTEENTRY* s = palette_access::Entries(source);
  if (target_count == 256 && source_count == 256) {
    bool same = true;
    for (int32_t i = 0; i < 256 && same; ++i)
      same = t[i].peRed == s[i].peRed && t[i].peGreen == s[i].peGreen && t[i].peBlue == s[i].peBlue;
    if (same) return 0;
  }
  for (int32_t i = 0; i < std::min(source_count, 256); ++i) {
    uint32_t colour = s[i].peRed | uint32_t(s[i].peGreen) << 8 | uint32_t(s[i].peBlue) << 16;
    table[i] = uint8_t(palette_access::NearestIndex(target, colour, reserve_black && i != 0 ? 1 : 0));
  }
  return 1;
}
