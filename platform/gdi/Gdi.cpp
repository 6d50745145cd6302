#include "platform/gdi/Gdi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  bool bottomUp = false;
  int pitch = 0;  // bytes per row
  std::vector<uint8_t> pixels;
  HDC selectedInto = nullptr;

  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(bottomUp ? height - 1 - y : y) * pitch; }
};

struct DeviceContext {
  Bitmap* bitmap = nullptr;  // never null: the stock bitmap when nothing else is selected
};

// Handles are addresses of the records; the tables keep them alive and tell
// live handles from stale ones.
struct Objects {
  std::mutex mutex;
  std::map<void*, std::unique_ptr<Bitmap>> bitmaps;
  std::map<void*, std::unique_ptr<DeviceContext>> dcs;
};

Objects& Table() {
  static Objects objects;
  return objects;
}

// The 1 x 1 bitmap of a fresh memory DC; shared by all, never deleted.
Bitmap* Stock() {
  static Bitmap* stock = [] {
    auto bm = std::make_unique<Bitmap>();
    bm->width = bm->height = 1;
    bm->pitch = 4;
    bm->pixels.assign(4, 0);
    Bitmap* raw = bm.get();
    Table().bitmaps[raw] = std::move(bm);
    return raw;
  }();
  return stock;
}

DeviceContext* FindDC(HDC dc) {
  auto& t = Table();
  auto it = t.dcs.find(dc);
  return it == t.dcs.end() ? nullptr : it->second.get();
}

Bitmap* FindBitmap(void* handle) {
  auto& t = Table();
  auto it = t.bitmaps.find(handle);
  return it == t.bitmaps.end() ? nullptr : it->second.get();
}

int Pitch(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

HBITMAP AddBitmap(int width, int height, int bitsPerPixel, bool bottomUp) {
  auto bm = std::make_unique<Bitmap>();
  bm->width = width;
  bm->height = height;
  bm->bitsPerPixel = bitsPerPixel;
  bm->bottomUp = bottomUp;
  bm->pitch = Pitch(width, bitsPerPixel);
  bm->pixels.assign(static_cast<size_t>(bm->pitch) * static_cast<size_t>(height), 0);
  auto* handle = reinterpret_cast<HBITMAP>(bm.get());
  Table().bitmaps[bm.get()] = std::move(bm);
  return handle;
}

// Largest side we make a bitmap of; keeps pitch · height inside 32 bits.
constexpr int kMaxSide = 32768;

COLORREF ReadPixel(Bitmap& bm, int x, int y) {
  const uint8_t* p = bm.Row(y) + x * (bm.bitsPerPixel / 8);
  return RGB(p[2], p[1], p[0]);
}

void WritePixel(Bitmap& bm, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = bm.Row(y) + x * (bm.bitsPerPixel / 8);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  if (bm.bitsPerPixel == 32) p[3] = 0;
}

// The source side of a DIB copy.
struct SourceDib {
  const uint8_t* bits;
  int width, height, bytesPerPixel, pitch;
  bool bottomUp;
  const uint8_t* Pixel(int x, int y) const {
    int row = bottomUp ? height - 1 - y : y;
    return bits + static_cast<size_t>(row) * pitch + static_cast<size_t>(x) * bytesPerPixel;
  }
};

bool ReadSource(const void* bits, const BITMAPINFO* info, SourceDib* src) {
  if (!bits || !info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32)) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide ||
      h.biHeight > kMaxSide) {
    return false;
  }
  src->bits = static_cast<const uint8_t*>(bits);
  src->width = h.biWidth;
  src->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  src->bottomUp = h.biHeight > 0;
  src->bytesPerPixel = h.biBitCount / 8;
  src->pitch = Pitch(h.biWidth, h.biBitCount);
  return true;
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
  std::lock_guard lock(Table().mutex);
  auto dc = std::make_unique<DeviceContext>();
  dc->bitmap = Stock();
  auto* handle = reinterpret_cast<HDC>(dc.get());
  Table().dcs[dc.get()] = std::move(dc);
  return handle;
}

BOOL DeleteDC(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (dc->bitmap != Stock()) dc->bitmap->selectedInto = nullptr;
  Table().dcs.erase(handle);
  return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32)) return nullptr;
  LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || height == 0 || height > kMaxSide) return nullptr;
  std::lock_guard lock(Table().mutex);
  HBITMAP handle = AddBitmap(h.biWidth, height, h.biBitCount, h.biHeight > 0);
  if (bits) *bits = FindBitmap(handle)->pixels.data();
  return handle;
}

HBITMAP CreateCompatibleBitmap(HDC, INT width, INT height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  std::lock_guard lock(Table().mutex);
  return AddBitmap(width, height, 32, false);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  Bitmap* bm = FindBitmap(object);
  if (!dc || !bm) return nullptr;
  if (bm != Stock() && bm->selectedInto && bm->selectedInto != handle) return nullptr;
  Bitmap* previous = dc->bitmap;
  if (previous != Stock()) previous->selectedInto = nullptr;
  if (bm != Stock()) bm->selectedInto = handle;
  dc->bitmap = bm;
  return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, INT type) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || type != OBJ_BITMAP) return nullptr;
  return dc->bitmap;
}

bool IsBitmap(HGDIOBJ object) {
  std::lock_guard lock(Table().mutex);
  return FindBitmap(object) != nullptr;
}

BOOL DeleteBitmap(HGDIOBJ object) {
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = FindBitmap(object);
  if (!bm || bm->selectedInto || bm == Stock()) return FALSE;
  Table().bitmaps.erase(object);
  return TRUE;
}

INT GetBitmapObject(HGDIOBJ object, INT size, void* out) {
  std::lock_guard lock(Table().mutex);
  Bitmap* bm = FindBitmap(object);
  if (!bm) return 0;
  if (!out) return sizeof(BITMAP);
  if (size < static_cast<INT>(sizeof(BITMAP))) return 0;
  BITMAP info{0, bm->width, bm->height, bm->pitch, 1, static_cast<WORD>(bm->bitsPerPixel), bm->pixels.data()};
  std::memcpy(out, &info, sizeof info);
  return sizeof(BITMAP);
}

COLORREF GetPixel(HDC handle, INT x, INT y) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || x < 0 || y < 0 || x >= dc->bitmap->width || y >= dc->bitmap->height) return CLR_INVALID;
  return ReadPixel(*dc->bitmap, x, y);
}

COLORREF SetPixel(HDC handle, INT x, INT y, COLORREF color) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || x < 0 || y < 0 || x >= dc->bitmap->width || y >= dc->bitmap->height) return CLR_INVALID;
  WritePixel(*dc->bitmap, x, y, GetRValue(color), GetGValue(color), GetBValue(color));
  return color;
}

INT SetDIBitsToDevice(HDC dc, INT x, INT y, DWORD width, DWORD height, INT sourceX, INT sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  // Only whole DIBs are copied (startScan 0): banded copies have no caller.
  SourceDib src;
  if (startScan != 0 || lines == 0 || !ReadSource(bits, info, &src)) return 0;
  INT w = static_cast<INT>(width > static_cast<DWORD>(kMaxSide) ? kMaxSide : width);
  INT h = static_cast<INT>(height > static_cast<DWORD>(kMaxSide) ? kMaxSide : height);
  if (StretchDIBits(dc, x, y, w, h, sourceX, sourceY, w, h, bits, info, usage, SRCCOPY) == 0) return 0;
  return static_cast<INT>(lines < static_cast<UINT>(src.height) ? lines : static_cast<UINT>(src.height));
}

INT StretchDIBits(HDC handle, INT x, INT y, INT width, INT height, INT sourceX, INT sourceY, INT sourceWidth,
                  INT sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  SourceDib src;
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY || !ReadSource(bits, info, &src)) return 0;
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0;
  Bitmap& dst = *dc->bitmap;
  for (INT dy = 0; dy < height; ++dy) {
    int64_t ty = int64_t{y} + dy;
    if (ty < 0 || ty >= dst.height) continue;
    int64_t sy = sourceY + int64_t{dy} * sourceHeight / height;
    if (sy < 0 || sy >= src.height) continue;
    for (INT dx = 0; dx < width; ++dx) {
      int64_t tx = int64_t{x} + dx;
      if (tx < 0 || tx >= dst.width) continue;
      int64_t sx = sourceX + int64_t{dx} * sourceWidth / width;
      if (sx < 0 || sx >= src.width) continue;
      const uint8_t* p = src.Pixel(static_cast<int>(sx), static_cast<int>(sy));
      WritePixel(dst, static_cast<int>(tx), static_cast<int>(ty), p[2], p[1], p[0]);
    }
  }
  return height;
}

SIZE DCBitmapSize(HDC handle) {
  std::lock_guard lock(Table().mutex);
  DeviceContext* dc = FindDC(handle);
  if (!dc || dc->bitmap == Stock()) return SIZE{0, 0};
  return SIZE{dc->bitmap->width, dc->bitmap->height};
}

size_t BitmapAndDCCount() {
  std::lock_guard lock(Table().mutex);
  // The stock bitmap is not counted.
  return Table().bitmaps.size() - (Table().bitmaps.count(Stock()) ? 1 : 0) + Table().dcs.size();
}

}  // namespace platform
