// Icons and cursors from a surface: the picture fitted into a 24-bit DIB of
// the icon's size, the transparent colour turned into the AND mask.
#include <algorithm>
#include <cstring>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Icons.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"
#include "runtime/raster/RasterRow.h"
#include "runtime/surface/BitmapFiles.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceMemory.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

constexpr int32_t kIconDepth = 24;
constexpr uint32_t kResampleKeyed = 3;  // resampled, transparent pixels kept apart

// The monochrome mask of a bottom-up 24-bit DIB: rows of whole 16-bit words,
// top row first, leftmost pixel in the top bit; pixels of the transparent
// colour get a 1 and become black in the DIB.
surface_memory::Block BuildAndMask(uint8_t* bits, int32_t width, int32_t height, uint32_t colour) {
  const size_t mask_row = size_t((width + 15) >> 4) * 2;
  auto mask = surface_memory::NewBlock(int64_t(mask_row) * height, true);
  if (!mask) return mask;
  const size_t dib_row = GetDIBRowBytes(width, kIconDepth);
  const uint8_t red = uint8_t(colour), green = uint8_t(colour >> 8), blue = uint8_t(colour >> 16);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = bits + size_t(height - 1 - y) * dib_row;
    uint8_t* out = mask.get() + size_t(y) * mask_row;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      if (p[0] != blue || p[1] != green || p[2] != red) continue;
      out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      p[0] = p[1] = p[2] = 0;
    }
  }
  return mask;
}

// The colour bitmap in the screen's format.
platform::HBITMAP ScreenBitmap(const platform::BITMAPINFO* info, const uint8_t* bits, int32_t width,
                               int32_t height) {
  platform::HDC screen = platform::GetDC(nullptr);
  platform::HBITMAP bitmap = platform::CreateCompatibleBitmap(screen, width, height);
  if (bitmap && platform::SetDIBits(screen, bitmap, 0, uint32_t(height), bits, info, platform::DIB_RGB_COLORS) == 0) {
    platform::DeleteObject(bitmap);
    bitmap = nullptr;
  }
  if (screen) platform::ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

platform::HICON cSurfaceHandle::CreateIcon(int32_t width, int32_t height, uint32_t colour,
                                           const platform::POINT* hot_spot) {
  if (width == 0) width = platform::GetSystemMetrics(platform::SM_CXICON);
  if (height == 0) height = platform::GetSystemMetrics(platform::SM_CYICON);
  if (width <= 0 || height <= 0) return nullptr;
  cSurfaceHandle canvas;
  if (!canvas.Create(width, height, surface_prototypes::MemoryPrototype(DepthClassOf(kIconDepth)))) return nullptr;
  cSurfaceImplementation* icon = canvas.implementation;
  icon->FillRectColor(0, 0, width, height, colour);

  // The picture fitted inside, keeping its proportions, and centred.
  cSurfaceImplementation* source = implementation;
  const int64_t sw = source->width, sh = source->height;
  if (sw > width || sh > height) {
    int64_t w = width, h = height;
    if (sh * 256 / height < sw * 256 / width)
      h = int64_t(width) * sh / sw;
    else
      w = int64_t(height) * sw / sh;
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    source->Stretch(icon, int32_t((width - w) / 2), int32_t((height - h) / 2), int32_t(w), int32_t(h), 0, 0,
                    int32_t(sw), int32_t(sh), 0, 0, 0, kResampleKeyed);
  } else {
    source->Blit(icon, int32_t((width - sw) / 2), int32_t((height - sh) / 2), 0, 0, int32_t(sw), int32_t(sh), 0, 0,
                 0, 0);
  }

  auto dib = surface_memory::NewBlock(int64_t(::GetDIBSize(width, height, kIconDepth)), true);
  if (!dib) return nullptr;
  auto* info = reinterpret_cast<platform::BITMAPINFO*>(dib.get());
  if (!canvas.SaveDIB(info, nullptr, 0)) return nullptr;
  uint8_t* bits = GetDIBBits(info);
  const auto mask_bits = BuildAndMask(bits, width, height, colour);
  if (!mask_bits) return nullptr;

  platform::HBITMAP mask = platform::CreateBitmap(width, height, 1, 1, mask_bits.get());
  if (!mask) return nullptr;
  platform::HBITMAP picture = ScreenBitmap(info, bits, width, height);
  platform::HICON made = nullptr;
  if (picture) {
    const platform::ICONINFO parts{hot_spot ? platform::FALSE : platform::TRUE, hot_spot ? platform::DWORD(hot_spot->x) : 0u,
                                   hot_spot ? platform::DWORD(hot_spot->y) : 0u, mask, picture};
    made = platform::CreateIconIndirect(&parts);
    platform::DeleteObject(picture);
  }
  platform::DeleteObject(mask);
  return made;
}
