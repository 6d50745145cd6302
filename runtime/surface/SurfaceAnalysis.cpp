// Surface analysis: opaque bounds, full transparency and opacity, overlap of
// opaque pixels between two surfaces and one-bit collision masks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/core/CollisionMask.h"
#include "runtime/surface/SurfaceOpacity.h"

namespace {

constexpr int32_t kPlatformMaskDepth = 6;  // solid pixels kept per column from the top
constexpr uint32_t kPlatformMask = 1;

std::unique_ptr<uint8_t[]> RowBuffer(int32_t width) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(std::max(width, 1))]);
}

// Reads the stored pixel of bytes_per_pixel bytes.
uint32_t Stored(const uint8_t* p, int32_t bytes_per_pixel) {
  uint32_t v = 0;
  std::memcpy(&v, p, size_t(bytes_per_pixel));
  return v;
}

uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool OpacityRows::Begin() {
  alpha_ = s_->alphaRow0 != nullptr;
  if (alpha_) {
    words_ = true;
    pattern_ = 0;
    return true;
  }
  if (!s_->Lock()) return false;
  locked_ = true;
  if (!s_->row0) {
    End();
    return false;
  }
  runs_ = s_->rasterRow == &RleRasterRowOf(s_->depthClass);
  const uint32_t key = s_->transparentNative;
  words_ = !runs_;
  switch (s_->bytesPerPixel) {
    case 1: pattern_ = (key & 0xFF) * 0x01010101u; break;
    case 2: pattern_ = (key & 0xFFFF) * 0x00010001u; break;
    case 3:
      // Three-byte pixels repeat within a word only when their bytes agree.
      pattern_ = (key & 0xFF) * 0x01010101u;
      words_ = words_ && (key & 0xFFFFFF) == (pattern_ & 0xFFFFFF);
      break;
    case 4: pattern_ = key; break;
    default: words_ = false;
  }
  return true;
}

void OpacityRows::End() {
  if (locked_) s_->Unlock();
  locked_ = false;
}

void OpacityRows::Row(int32_t y, uint8_t* solid) const {
  const int32_t w = s_->width;
  if (alpha_) {
    const uint8_t* a = s_->AlphaAt(0, y);
    for (int32_t x = 0; x < w; ++x) solid[x] = a[x] != 0;
  } else if (runs_) {
    RunLengthRow(y, solid);
  } else {
    const int32_t b = s_->bytesPerPixel;
    const uint32_t key = b >= 4 ? s_->transparentNative : s_->transparentNative & ((1u << (8 * b)) - 1);
    const uint8_t* p = s_->PixelAt(0, y);
    for (int32_t x = 0; x < w; ++x, p += b) solid[x] = Stored(p, b) != key;
  }
}

bool OpacityRows::RowTransparent(int32_t y, uint8_t* solid) const {
  if (!words_) {
    Row(y, solid);
    return !std::memchr(solid, 1, size_t(s_->width));
  }
  const uint8_t* p = alpha_ ? s_->AlphaAt(0, y) : s_->PixelAt(0, y);
  const size_t n = size_t(s_->width) * size_t(alpha_ ? 1 : s_->bytesPerPixel);
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    if (LoadLe32(p + i) != pattern_) return false;
  // The tail starts on a word boundary of the row: it matches the pattern's
  // first bytes.
  return std::memcmp(p + i, &pattern_, n - i) == 0;
}

// Pairs (transparent count, opaque count) of the line; a block that does not
// add up is read no further than its own size, the rest counted transparent.
void OpacityRows::RunLengthRow(int32_t y, uint8_t* solid) const {
  const int32_t w = s_->width;
  std::memset(solid, 0, size_t(w));
  const uint8_t* block = s_->row0;
  const uint64_t size = LoadLe32(block);
  const uint64_t entry = 4 + 8 * uint64_t(y);
  if (entry + 8 > size) return;
  uint64_t at = 4 + uint64_t(LoadLe32(block + entry));
  int64_t x = 0;
  while (x < w && at + 2 <= size) {
    x += block[at];
    const int64_t end = std::min<int64_t>(x + block[at + 1], w);
    for (; x < end; ++x) solid[x] = 1;
    at += 2;
  }
}

int32_t cSurfaceImplementation::GetOpaqueRect(platform::RECT* rect) {
  if (width <= 2 && height <= 2) return 0;
  if (!rect) return 0;
  OpacityRows rows(this);
  auto solid = RowBuffer(width);
  if (!solid || !rows.Begin()) return 0;
  int32_t left = width - 1, right = 0, top = height - 1, bottom = 0;
  for (int32_t y = 0; y < height; ++y) {
    rows.Row(y, solid.get());
    for (int32_t x = 0; x < width; ++x) {
      if (!solid[x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  *rect = platform::RECT{left, top, right + 1, bottom + 1};
  return 1;
}

int32_t cSurfaceImplementation::IsFullyTransparent() {
  OpacityRows rows(this);
  auto solid = RowBuffer(width);
  if (!solid || !rows.Begin()) return 0;
  for (int32_t y = 0; y < height; ++y)
    if (!rows.RowTransparent(y, solid.get())) return 0;
  return 1;
}

int32_t cSurfaceImplementation::IsFullyOpaque() {
  OpacityRows rows(this);
  auto solid = RowBuffer(width);
  if (!solid || !rows.Begin()) return 0;
  for (int32_t y = 0; y < height; ++y) {
    rows.Row(y, solid.get());
    if (std::memchr(solid.get(), 0, size_t(width))) return 0;
  }
  return 1;
}

int32_t cSurfaceImplementation::OverlapsOpaque(cSurfaceImplementation* other, int32_t ox, int32_t oy, int32_t x,
                                               int32_t y, int32_t w, int32_t h) {
  if (!other || bytesPerPixel != other->bytesPerPixel) return 1;
  OpacityRows mine(this), theirs(other);
  if (!mine.Begin() || !theirs.Begin()) return 1;
  // Positions outside either surface are transparent: clip to both, in 64 bits.
  const int64_t i0 = std::max<int64_t>({0, -int64_t(x), -int64_t(ox)});
  const int64_t i1 = std::min<int64_t>({w, int64_t(width) - x, int64_t(other->width) - ox});
  const int64_t j0 = std::max<int64_t>({0, -int64_t(y), -int64_t(oy)});
  const int64_t j1 = std::min<int64_t>({h, int64_t(height) - y, int64_t(other->height) - oy});
  if (i1 <= i0 || j1 <= j0) return 0;
  auto a = RowBuffer(width), b = RowBuffer(other->width);
  if (!a || !b) return 1;
  for (int64_t j = j0; j < j1; ++j) {
    mine.Row(int32_t(y + j), a.get());
    theirs.Row(int32_t(oy + j), b.get());
    for (int64_t i = i0; i < i1; ++i)
      if (a[size_t(x + i)] && b[size_t(ox + i)]) return 1;
  }
  return 0;
}

int32_t cSurfaceImplementation::CreateMask(CollisionMask* mask, uint32_t mask_flags) {
  const int64_t row_bytes = korvex::MaskRowBytes(std::max(width, 0));
  const int64_t size = korvex::kMaskHeaderBytes + row_bytes * std::max(height, 0);
  if (size > INT32_MAX) return 0;
  if (!mask) return int32_t(size);
  OpacityRows rows(this);
  auto solid = RowBuffer(width);
  if (!solid || !rows.Begin()) return 0;
  *mask = CollisionMask{korvex::kMaskHeaderBytes, width, height, int32_t(row_bytes), 0, 0, {0, 0, 0, 0, 0}};
  // Platform masks keep the first solid pixels of each column; without the
  // counters the mask stays full.
  std::unique_ptr<uint8_t[]> left;
  if (mask_flags & kPlatformMask) {
    left.reset(new (std::nothrow) uint8_t[size_t(std::max(width, 1))]);
    if (left) std::memset(left.get(), kPlatformMaskDepth, size_t(std::max(width, 1)));
  }
  uint8_t* bits = reinterpret_cast<uint8_t*>(mask) + korvex::kMaskHeaderBytes;
  for (int32_t y = 0; y < height; ++y, bits += row_bytes) {
    rows.Row(y, solid.get());
    // Bits enter a byte register at the top and move down one per pixel; the
    // marker falling out of the bottom says eight pixels are in.
    constexpr uint32_t kMarker = 0x80;
    uint8_t* out = bits;
    uint32_t reg = kMarker;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t bit = solid[x];
      if (left) {
        bit &= left[x] != 0;
        left[x] = uint8_t(left[x] - bit);
      }
      const uint32_t full = reg & 1;
      reg = reg >> 1 | bit << 7;
      if (full) {
        *out++ = uint8_t(reg);
        reg = kMarker;
      }
    }
    if (reg != kMarker) {
      // A partial byte: its pixels move down to the low bits.
      uint32_t full;
      do {
        full = reg & 1;
        reg >>= 1;
      } while (!full);
      *out++ = uint8_t(reg);
    }
    std::memset(out, 0, size_t(bits + row_bytes - out));
  }
  return int32_t(size);
}
