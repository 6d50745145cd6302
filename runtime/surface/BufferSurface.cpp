/*
 * Keeps a surface's pixels in one block from surface_memory and works out pitch, block size and
 * row 0. Create and AllocPixels take the same path: the pitch feeds a size, a negative size stops
 * the work, and row 0 is then aligned inside the new block. buffer is the address to free and row0
 * the one to draw from, so the two can differ.
 */
#include "runtime/surface/BufferSurface.h"

#include <new>

#include "runtime/surface/SurfaceMemory.h"

namespace {

constexpr int64_t kRowAlignSpare = 7;  // room to raise row 0 to a multiple of 8

// An address that is 5 past a multiple of 8 moves up by 3; the outer % 8 turns a step of 8 into 0
// for a block already aligned. The step is at most 7, which kRowAlignSpare covers.
uint8_t* AlignedRow0(uint8_t* block) {
  return block + ((8 - reinterpret_cast<uintptr_t>(block) % 8) % 8);
}

}  // namespace

// Rounds up to whole 32-bit units: 3 pixels at 8 bits are 24 bits, raised to 32, so 4 bytes.
int64_t cBufferSurface::PitchFor(int64_t width, int32_t depth) {
  const int64_t bits = depth == 15 ? 16 : depth;
  if (width < 0 || bits <= 0) return -1;
  return ((width * bits + 31) & ~int64_t(31)) / 8;
}

cBufferSurface::~cBufferSurface() {
  surface_memory::Free(buffer);
  buffer = row0 = nullptr;
}

cSurfaceImplementation* cBufferSurface::Create(int32_t new_width, int32_t new_height) {
  const int64_t new_pitch = PitchFor(new_width, depth);
  const int64_t bytes = surface_memory::BlockBytes(new_pitch, new_height, kRowAlignSpare);
  if (bytes < 0) return nullptr;
  auto* made = new (std::nothrow) cBufferSurface;
  if (!made) return nullptr;
  made->InitLike(this, new_width, new_height, int32_t(new_pitch));
  made->buffer = surface_memory::Allocate(bytes, false);
  if (!made->buffer) {
    made->Delete();
    return nullptr;
  }
  made->row0 = AlignedRow0(made->buffer);
  // Bottom-up rows start at the end of the block: with 3 rows of 8 bytes, row 0 lies 16 bytes in.
  if (made->bottomUp) made->row0 += int64_t(new_height - 1) * new_pitch;
  return made;
}

int32_t cBufferSurface::AllocPixels(int32_t new_width, int32_t new_height) {
  const int64_t new_pitch = PitchFor(new_width, depth);
  const int64_t bytes = surface_memory::BlockBytes(new_pitch, new_height, kRowAlignSpare);
  if (bytes < 0) return 0;
  // The new block is obtained before any field changes, so a failure leaves the old pixels and
  // size usable.
  uint8_t* block = surface_memory::Allocate(bytes, false);
  if (!block) return 0;
  pitch = rowStep = int32_t(new_pitch);
  width = new_width;
  height = new_height;
  clipLeft = clipTop = 0;
  clipRight = new_width;
  clipBottom = new_height;
  surface_memory::Free(buffer);
  buffer = block;
  row0 = AlignedRow0(block);
  FreeAlphaBuffer();
  alphaPitch = alphaRowStep = 0;
  return 1;
}

// Pixel rows through files arrive with the C file API.
int32_t cBufferSurface::ReadPixels(void*) { return 0; }
int32_t cBufferSurface::WritePixels(void*) { return 0; }
