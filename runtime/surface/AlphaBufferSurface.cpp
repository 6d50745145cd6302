/*
 * Makes 8-bit grey surfaces in two ways: the constructor with arguments wraps rows that belong to
 * someone else, and Create allocates its own. ownsPixels tells them apart, so the destructor frees
 * only what Create allocated. It is set after the allocation, and a surface left without pixels
 * can still be deleted.
 */
#include "runtime/surface/AlphaBufferSurface.h"

#include <cstdlib>
#include <new>

#include "runtime/raster/PaletteAccess.h"
#include "runtime/surface/SurfaceMemory.h"

cAlphaBufferSurface::cAlphaBufferSurface(uint8_t* data, int32_t new_width, int32_t new_height, int32_t new_pitch) {
  SetDepth(8);
  palette = palette_access::Grey();
  palette_access::AddRef(palette);
  width = new_width;
  height = new_height;
  // The 64-bit step lets even the lowest 32-bit value change its sign without overflow.
  pitch = int32_t(std::abs(int64_t(new_pitch)));
  rowStep = new_pitch;
  bottomUp = new_pitch < 0 ? 1 : 0;
  buffer = row0 = data;
  ResetClipRect();
}

cAlphaBufferSurface::~cAlphaBufferSurface() {
  if (ownsPixels) surface_memory::Free(buffer);
  buffer = row0 = nullptr;
}

cSurfaceImplementation* cAlphaBufferSurface::Create(int32_t new_width, int32_t new_height) {
  // Rows fill whole 4-byte groups: a width of 5 gives a pitch of 8.
  const int64_t new_pitch = (int64_t(new_width) * 8 + 31) / 32 * 4;
  const int64_t bytes = surface_memory::BlockBytes(new_pitch, new_height, 8);
  if (new_width < 0 || bytes < 0) return nullptr;
  auto* made = new (std::nothrow) cAlphaBufferSurface;
  if (!made) return nullptr;
  made->InitLike(this, new_width, new_height, int32_t(new_pitch));
  made->rowStep = int32_t(new_pitch);
  made->bottomUp = 0;
  made->buffer = surface_memory::Allocate(bytes, false);
  if (!made->buffer) {
    made->Delete();
    return nullptr;
  }
  made->ownsPixels = 1;
  // Row 0 starts at the next multiple of 8, while buffer keeps the address that must be freed.
  made->row0 = made->buffer + ((8 - reinterpret_cast<uintptr_t>(made->buffer) % 8) % 8);
  return made;
}
