/*
 * Lays a surface over a bitmap in the caller's memory without copying its pixels. The constructor
 * checks the header, works out row size and where the bits start, then points the inherited fields
 * at them. Its early returns come before a field is set, so a rejected header leaves the surface
 * as the base class built it. Just the 8-bit palette and the 32-bit alpha plane are separate
 * copies.
 */
#include "runtime/surface/DIBSurface.h"

#include <climits>
#include <cstring>

#include "runtime/raster/PaletteAccess.h"
#include "runtime/surface/SurfaceMemory.h"

namespace {

constexpr int32_t kHeaderBytes = 40;
constexpr int32_t kMaskBytes = 12;  // three DWORD masks after the header
constexpr uint32_t kMaxColours = 256;

// Depth a header describes (15 for 5:5:5 words); 0 when not supported.
int32_t DepthOf(const platform::BITMAPINFOHEADER& h, const uint8_t* header_bytes) {
  if (h.biCompression != platform::BI_RGB && h.biCompression != platform::BI_BITFIELDS) return 0;
  const int32_t bits = h.biBitCount;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  if (h.biCompression == platform::BI_RGB) return bits == 16 ? 15 : bits;
  uint32_t mask[3];  // red, green, blue
  std::memcpy(mask, header_bytes + kHeaderBytes, sizeof mask);
  // Blue is 0x1F in both 16-bit layouts, so green and red decide: 0x3E0 with 0x7C00 gives 15,
  // 0x7E0 with 0xF800 gives 16.
  if (bits == 16 && mask[2] == 0x1F) {
    if (mask[1] == 0x3E0 && mask[0] == 0x7C00) return 15;
    if (mask[1] == 0x7E0 && mask[0] == 0xF800) return 16;
  }
  if (bits == 32 && mask[0] == 0xFF0000 && mask[1] == 0xFF00 && mask[2] == 0xFF) return 32;
  return 0;
}

}  // namespace

cDIBSurface::cDIBSurface(const platform::BITMAPINFO* info, uint8_t* bits, int32_t make_palette) {
  if (!info) return;
  const platform::BITMAPINFOHEADER& h = info->bmiHeader;
  const auto* header_bytes = reinterpret_cast<const uint8_t*>(info);
  const int32_t dib_depth = DepthOf(h, header_bytes);
  // INT_MIN is refused because it can't be negated below.
  if (dib_depth == 0 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT_MIN) return;
  // Keeps the palette loop inside its 256-entry block.
  if (h.biClrUsed > kMaxColours) return;
  // Rows are padded to four bytes: width 5 at 24 bits is 120 bits, and 151 / 32 * 4 gives 16. The
  // 64-bit product can't overflow.
  const int64_t row_bytes = (int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (surface_memory::BlockBytes(row_bytes, rows, 0) < 0) return;

  int64_t bits_offset = kHeaderBytes;
  if (h.biCompression == platform::BI_BITFIELDS) {
    bits_offset = kHeaderBytes + kMaskBytes;
  } else if (dib_depth == 8) {
    const uint32_t colours = make_palette ? (h.biClrUsed ? h.biClrUsed : kMaxColours) : kMaxColours;
    bits_offset = kHeaderBytes + int64_t(colours) * 4;
    if (make_palette) {
      // 256 entries are declared; those past the bitmap's colours stay black.
      uint8_t block[sizeof(platform::LOGPALETTE) + 255 * sizeof(platform::PALETTEENTRY)] = {};
      auto* log = reinterpret_cast<platform::LOGPALETTE*>(block);
      log->palVersion = platform::kPaletteVersion;
      log->palNumEntries = 256;
      for (uint32_t i = 0; i < colours; ++i) {
        const platform::RGBQUAD& q = info->bmiColors[i];
        log->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
      }
      palette = palette_access::Create(log);
    }
  }
  if (!bits) bits = const_cast<uint8_t*>(header_bytes) + bits_offset;

  SetDepth(dib_depth);
  width = h.biWidth;
  height = rows;
  pitch = int32_t(row_bytes);
  bottomUp = h.biHeight > 0 ? 1 : 0;
  rowStep = bottomUp ? -pitch : pitch;
  buffer = bits;
  // With 3 rows of pitch 16 stored bottom-up, the top row is at bits + 32 and rowStep is -16.
  row0 = bottomUp ? bits + int64_t(rows - 1) * pitch : bits;
  ResetClipRect();

  if (dib_depth == 32 && CreateAlphaBuffer()) {
    bool opaque = true;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* p = PixelAt(0, y);
      uint8_t* a = AlphaAt(0, y);
      for (int32_t x = 0; x < width; ++x) {
        a[x] = p[4 * x + 3];
        opaque = opaque && a[x] == 255;
      }
    }
    if (opaque) FreeAlphaBuffer();
  }
}

// The pixels are the caller's, so the pointers are cleared before the base destructor runs.
cDIBSurface::~cDIBSurface() { buffer = row0 = nullptr; }

cSurfaceImplementation* cDIBSurface::Create(int32_t, int32_t) { return nullptr; }
int32_t cDIBSurface::SetDepthAndPalette(int32_t) { return 0; }
