// Fill styles: solid colours with the visible black, gradient bands painted
// on a device context (and handed to driver surfaces as corners), tiled
// images with their phase, and the facade's fills with a style.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/DIBSurface.h"
#include "runtime/surface/Fills.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

void Prepare(cSurfaceHandle& handle, int32_t w, int32_t h) {
  cBufferSurface prototype;
  prototype.SetDepth(32);
  SetSurfacePrototype(&handle, prototype.Create(w, h));
  handle.FillColor(0x123456);
}

uint32_t At(cSurfaceHandle& h, int32_t x, int32_t y) {
  return h.implementation->GetPixelColorUnchecked(x, y) & 0xFFFFFF;
}

// A 32-bit surface over a DIB section selected into a memory DC.
class DCSurface : public cDIBSurface {
 public:
  static DCSurface* Make(int32_t w, int32_t h) {
    platform::BITMAPINFO info{};
    info.bmiHeader = {40, w, -h, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    platform::HBITMAP bitmap = platform::CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
    return bitmap ? new DCSurface(info, static_cast<uint8_t*>(bits), bitmap) : nullptr;
  }
  ~DCSurface() override {
    platform::DeleteDC(dc_);
    platform::DeleteBitmap(bitmap_);
  }
  platform::HDC GetDC() override {
    ++dc_uses;
    return dc_;
  }
  void ReleaseDC(platform::HDC) override { --dc_uses; }
  cSurfaceImplementation* Create(int32_t w, int32_t h) override { return Make(w, h); }
  int dc_uses = 0;

 private:
  DCSurface(const platform::BITMAPINFO& info, uint8_t* bits, platform::HBITMAP bitmap)
      : cDIBSurface(&info, bits, 0), bitmap_(bitmap), dc_(platform::CreateCompatibleDC(nullptr)) {
    platform::SelectObject(dc_, bitmap_);
    FreeAlphaBuffer();  // zeroed fourth bytes are no alpha plane here
  }
  platform::HBITMAP bitmap_;
  platform::HDC dc_;
};

TEST(FillFlatTest, BlackIsStoredAsEight) {
  CFillFlat black(0);
  EXPECT_EQ(black.color, 8u);
  uint32_t c = 0;
  FixBlackColor(&c);
  EXPECT_EQ(c, 8u);
  c = 5;
  FixBlackColor(&c);
  EXPECT_EQ(c, 5u);
  cSurfaceHandle h;
  Prepare(h, 4, 3);
  h.SetOrigin(10, 20);
  ASSERT_EQ(h.FillRectWith(11, 21, 2, 5, &black), 1);
  EXPECT_EQ(At(h, 1, 1), 8u);
  EXPECT_EQ(At(h, 2, 2), 8u);
  EXPECT_EQ(At(h, 3, 1), 0x123456u);
  EXPECT_EQ(At(h, 0, 0), 0x123456u);
  EXPECT_EQ(black.SetOffset(3, 4), 0);
  ASSERT_EQ(h.FillWith(&black), 1);
  EXPECT_EQ(At(h, 0, 0), 8u);
}

TEST(FillDirTest, BandColours) {
  struct Row {
    uint32_t from, to;
    int32_t keep;
    int64_t k;
    uint32_t colour;
  };
  const Row rows[] = {
      {0x000000, 0xFFFFFF, 0, 0, 0x080808},  // black became 8: (8,0,0) + k steps
      {0x101010, 0x101010, 0, 5, 0x101010},  // one band
      {0x000010, 0x0000FF, 1, 0, 0x000010},
      {0x000001, 0xFF0001, 1, 0, 0x000008},  // all channels <= 7: red gets 8
      {0x020100, 0x020100, 1, 0, 0x080100},  // blue greatest: blue gets 8
      {0x000300, 0x000300, 1, 0, 0x000800},  // green greatest
      {0x070605, 0x070605, 1, 0, 0x080605},  // 7 is still near-black
      {0x000007, 0x000007, 1, 0, 0x000008},
      {0x080000, 0x080000, 1, 0, 0x080000},  // 8 is not
  };
  for (const Row& r : rows) {
    CFillDir fill(1, 1, 0, 0, 0);
    fill.SetColors(r.from, r.to);  // as given: 0 stays 0
    const uint32_t got = fill.BandColour(r.k, r.keep);
    if (r.from == 0) {
      CFillDir made(r.from, r.to, 0, 0, 0);
      EXPECT_EQ(made.color1, 8u);
      EXPECT_EQ(made.BandColour(0, 0), 8u);
    } else {
      EXPECT_EQ(got, r.colour) << std::hex << r.from << " " << r.k;
    }
  }
  CFillDir equal(0x204060, 0x204060, 0, 0, 0);
  EXPECT_EQ(equal.BandCount(), 1);
}

TEST(FillDirTest, BandsOnADeviceContext) {
  cSurfaceHandle h;
  auto* surface = DCSurface::Make(10, 12);
  ASSERT_NE(surface, nullptr);
  SetSurfacePrototype(&h, surface);
  // Black to white over 10 rows: S = 255, most bands empty; the painted ones
  // are never darker than the visible black.
  CFillDir grey(0x000000, 0xFFFFFF, 1, 0, 0);
  grey.SetColors(0, 0xFFFFFF);
  ASSERT_EQ(grey.FillRect(&h, 0, 0, 10, 10, 1), 1);
  EXPECT_EQ(surface->dc_uses, 0);
  // Band k covers rows trunc(k * u) to trunc((k + 1) * u), u = 10 / 255.
  std::vector<uint32_t> rows(10);
  for (int32_t k = 0; k < 255; ++k)
    for (int64_t y = int64_t(k * (10.0 / 255)); y < int64_t((k + 1) * (10.0 / 255)); ++y)
      rows[size_t(y)] = grey.BandColour(k, 1);
  for (int32_t y = 0; y < 10; ++y) {
    const uint32_t c = At(h, 3, y);
    EXPECT_EQ(c, rows[size_t(y)]) << y;
    EXPECT_TRUE((c & 0xFF) > 7 || (c >> 8 & 0xFF) > 7 || (c >> 16 & 0xFF) > 7) << y;
    EXPECT_EQ(At(h, 9, y), c);  // bands span the width
  }
  EXPECT_EQ(grey.BandColour(0, 1), 0x000008u);  // the first band gets red 8
  // Horizontal, two colours 2 apart: two bands of 5 columns.
  CFillDir two(0x000010, 0x000012, 0, 0, 0);
  ASSERT_EQ(two.FillRect(&h, 0, 10, 10, 12, 0), 1);
  EXPECT_EQ(At(h, 4, 10), 0x000010u);
  EXPECT_EQ(At(h, 5, 11), 0x000011u);
  // A whole surface of height 0x7FFFFFFF: bands of 2^27 rows; the offset's
  // band ends 2 rows in, the next covers the rest.
  CFillDir tall(0x000010, 0x000020, 1, 0, 0x7FFFFFFF / 16 * 3);
  ASSERT_EQ(h.FillWith(&tall), 1);
  for (int32_t y = 0; y < 12; ++y) EXPECT_EQ(At(h, 9, y), y < 2 ? 0x000012u : 0x000013u) << y;
  CFillDir start(0x000010, 0x000020, 1, 0, 0);
  ASSERT_EQ(h.FillWith(&start), 1);
  for (int32_t y = 0; y < 12; ++y) EXPECT_EQ(At(h, 9, y), 0x000010u) << y;
  // No device context: nothing painted.
  cSurfaceHandle plain;
  Prepare(plain, 4, 4);
  EXPECT_EQ(two.FillRect(&plain, 0, 0, 4, 4, 0), 0);
  EXPECT_EQ(At(plain, 0, 0), 0x123456u);
  EXPECT_EQ(two.SetOffset(-1, 2), 0);
  EXPECT_EQ(uint32_t(two.SetOffset(0, 0)), 0x0002FFFFu);
}

TEST(FillMosaicTest, TilesWithTheirPhase) {
  cSurfaceHandle tile;
  Prepare(tile, 3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) tile.SetPixelColor(x, y, uint32_t(0x10 * (y * 3 + x) + 1));
  auto tiled = [&](int32_t ox, int32_t oy, int32_t l, int32_t t, int32_t r, int32_t b) {
    cSurfaceHandle h;
    Prepare(h, 8, 5);
    CFillMosaic fill(&tile, ox, oy);
    EXPECT_EQ(fill.FillRect(&h, l, t, r, b, 0), 1);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 8; ++x) out.push_back(At(h, x, y));
    return out;
  };
  const std::vector<uint32_t> plain = tiled(1, 1, 1, 0, 7, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t expected = x >= 1 && x < 7 ? uint32_t(0x10 * (((y + 1) % 2) * 3 + (x + 1) % 3) + 1) : 0x123456u;
      EXPECT_EQ(plain[size_t(y * 8 + x)], expected) << x << "," << y;
    }
  EXPECT_EQ(tiled(3 + 3, 0, 0, 0, 8, 5), tiled(3, 0, 0, 0, 8, 5));
  EXPECT_EQ(tiled(-2, -1, 0, 0, 8, 5), tiled(1, 1, 0, 0, 8, 5));  // negative phases wrap
  EXPECT_EQ(tiled(0, 0, -100, -100, INT32_MAX, INT32_MAX), tiled(0, 0, 0, 0, 8, 5));
  // No tile, or an empty one: nothing painted.
  cSurfaceHandle h, empty;
  Prepare(h, 2, 2);
  EXPECT_EQ(CFillMosaic(nullptr, 0, 0).FillRect(&h, 0, 0, 2, 2, 0), 0);
  EXPECT_EQ(CFillMosaic(&empty, 0, 0).FillRect(&h, 0, 0, 2, 2, 0), 1);
  EXPECT_EQ(At(h, 1, 1), 0x123456u);
}

TEST(GdiShapesTest, EllipsesPolygonsAndWideLinesOnTheDeviceContext) {
  cSurfaceHandle h;
  auto* surface = DCSurface::Make(20, 20);
  ASSERT_NE(surface, nullptr);
  SetSurfacePrototype(&h, surface);
  h.FillColor(0);
  auto count = [&](uint32_t colour, int32_t from_x = 0) {
    int n = 0;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = from_x; x < 20; ++x) n += At(h, x, y) == colour;
    return n;
  };
  ASSERT_EQ(h.EllipseGDI(2, 2, 18, 18, 0x0000FF, 0, 0, 1), 1);
  EXPECT_EQ(At(h, 10, 10), 0x0000FFu);
  EXPECT_EQ(At(h, 2, 2), 0u);
  EXPECT_EQ(surface->dc_uses, 0);

  h.FillColor(0);
  h.SetClipRect(0, 0, 10, 20);  // the clip rectangle holds for GDI drawing too
  ASSERT_EQ(h.EllipseGDI(18, 18, 2, 2, 0x0000FF, 0, 0, 1), 1);  // corners swapped
  EXPECT_GT(count(0x0000FF), 0);
  EXPECT_EQ(count(0x0000FF, 10), 0);
  h.ResetClipRect();

  h.FillColor(0);
  h.SetOrigin(100, 100);
  const platform::POINT triangle[3] = {{101, 101}, {118, 101}, {101, 118}};
  ASSERT_EQ(h.PolygonGDI(triangle, 3, 0x00FF00, 0, 0, 1), 1);
  EXPECT_EQ(At(h, 3, 3), 0x00FF00u);
  EXPECT_EQ(At(h, 17, 17), 0u);
  EXPECT_EQ(h.PolygonGDI(triangle, 0, 0x00FF00, 0, 0, 1), 0);
  EXPECT_EQ(h.Polygon(triangle, 3, 0, 0xFF), 0);  // width 0 draws nothing
  h.SetOrigin(0, 0);

  h.FillColor(0);
  ASSERT_EQ(h.Line(0, 10, 19, 10, 3, 0xFF0000), 1);
  EXPECT_EQ(At(h, 10, 9), 0xFF0000u);
  EXPECT_EQ(At(h, 10, 11), 0xFF0000u);
  EXPECT_EQ(At(h, 10, 13), 0u);
  h.FillColor(0);
  ASSERT_EQ(h.Ellipse(0, 0, 20, 20, 1, 0xFF0000), 1);
  EXPECT_GT(count(0xFF0000), 20);
  EXPECT_EQ(At(h, 10, 10), 0u);

  cSurfaceHandle plain;
  Prepare(plain, 8, 8);
  EXPECT_EQ(plain.EllipseGDI(0, 0, 8, 8, 0xFF, 1, 0xFF, 1), 0);
  EXPECT_EQ(plain.GetLastError(), korvex::ErrLockFailed);
}

TEST(ShapeEffectsTest, FillStylesThroughAMaskWithTheInkEffect) {
  cSurfaceHandle* record = surface_prototypes::DIBDCPrototype(4);
  cSurfaceHandle h;
  Prepare(h, 10, 10);  // 0x123456 everywhere
  CFillFlat red(0x0000FF), grey(0x808080);
  // Without work surfaces that have a device context: nothing drawn.
  EXPECT_EQ(h.EllipseFill(0, 0, 10, 10, &red, 0, 0, 0, 0), 0);
  EXPECT_EQ(h.GetLastError(), korvex::ErrLockFailed);
  SetSurfacePrototype(record, DCSurface::Make(1, 1));

  h.SetOrigin(-1, -1);
  ASSERT_EQ(h.RectangleFill(1, 1, 5, 5, &red, 0, 0, 0, 0), 1);  // no mask: the fill itself
  EXPECT_EQ(At(h, 2, 2), 0x0000FFu);
  EXPECT_EQ(At(h, 5, 5), 0x0000FFu);
  EXPECT_EQ(At(h, 6, 6), 0x123456u);
  h.SetOrigin(0, 0);

  Prepare(h, 10, 10);
  ASSERT_EQ(h.RectangleEx(1, 1, 9, 9, &red, 1, &grey, 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(At(h, 1, 1), 0x808080u);  // the outline pass
  EXPECT_EQ(At(h, 8, 4), 0x808080u);
  EXPECT_EQ(At(h, 4, 4), 0x0000FFu);  // the interior pass
  EXPECT_EQ(At(h, 0, 0), 0x123456u);
  EXPECT_EQ(At(h, 9, 9), 0x123456u);

  Prepare(h, 10, 10);
  ASSERT_EQ(h.EllipseFill(0, 0, 10, 10, &red, 0, 0, 3, 0), 1);  // xor
  EXPECT_EQ(At(h, 5, 5), 0x123456u ^ 0x0000FFu);
  EXPECT_EQ(At(h, 0, 0), 0x123456u);
  EXPECT_EQ(h.EllipseFill(20, 20, 30, 30, &red, 0, 0, 0, 0), 0);  // outside the clip rectangle
  EXPECT_EQ(h.EllipseBlend(0, 0, 10, 10, 0, &grey, 0, 0, 0, 0), 0);

  Prepare(h, 10, 10);
  const platform::POINT triangle[3] = {{1, 1}, {8, 1}, {1, 8}};
  ASSERT_EQ(h.PolygonFill(triangle, 3, &red, 0, 0, 0, 0), 1);
  EXPECT_EQ(At(h, 2, 2), 0x0000FFu);
  EXPECT_EQ(At(h, 8, 8), 0x123456u);
  EXPECT_EQ(h.PolygonFill(triangle, 0, &red, 0, 0, 0, 0), 0);
  EXPECT_EQ(h.PolygonBlend(triangle, 3, 0, &grey, 0, 0, 0, 0), 0);

  // A one-pixel line lands where it is drawn.
  Prepare(h, 10, 10);
  ASSERT_EQ(h.LineEx(1, 5, 8, 5, 1, &grey, 0, 0, 0, 0), 1);
  EXPECT_EQ(At(h, 1, 5), 0x808080u);
  EXPECT_EQ(At(h, 8, 5), 0x808080u);
  EXPECT_EQ(At(h, 9, 5), 0x123456u);
  EXPECT_EQ(At(h, 4, 4), 0x123456u);
  EXPECT_EQ(At(h, 4, 6), 0x123456u);
  SetSurfacePrototype(record, nullptr);
}

}  // namespace
