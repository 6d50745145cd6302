// Surface implementation state: depths, transparent colours, clipping,
// pixels and fills on memory surfaces.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/CpuFeatures.h"
#include "runtime/surface/ErrorSurface.h"

namespace {

// Checks surface state and drawing on small memory surfaces, mostly by writing through one call
// and reading back through another. Tests of state alone use a cBufferSurface on the stack; those
// that draw get a heap surface from MakeSurface, which SurfacePtr ends through Delete. The clip
// rectangle is part of the surface's state and limits reads as well as writes, so tests that look
// at pixels outside it reset it first. Expected values differ by call, since some take or return
// native pixel values and others colours with red in the low byte.
struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

// A buffer surface of a depth and size, made through a prototype.
SurfacePtr MakeSurface(int32_t depth, int32_t width, int32_t height) {
  // The prototype lends only its depth and palette and dies on return; the surface from Create is
  // a separate object owned by the caller. It may be null, so callers assert it before drawing.
  cBufferSurface prototype;
  prototype.SetDepthAndPalette(depth);
  return SurfacePtr(prototype.Create(width, height));
}

TEST(SurfaceTest, StateFollowsTheTablePointer) {
  cBufferSurface s;
  // Pins the layout: the state starts exactly one pointer into the object, right after the table
  // pointer.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(static_cast<SurfaceState*>(&s)) - reinterpret_cast<uint8_t*>(&s),
            ptrdiff_t(sizeof(void*)));
}

TEST(SurfaceTest, SetDepthIgnoresDepthsOutsideTheClassTable) {
  cBufferSurface s;
  s.SetDepth(24);
  for (int32_t depth : {33, 64, -1, INT_MIN}) {
    s.SetDepth(depth);
    EXPECT_EQ(s.depth, 24);
    EXPECT_EQ(s.depthClass, 3);
    EXPECT_EQ(s.rasterRow, &RasterRowOf(3));
  }
  // A depth between the usual ones is still accepted. 12 bits gives class 1 but 2 bytes per pixel,
  // so neither value can stand in for the other.
  s.SetDepth(12);
  EXPECT_EQ(s.depthClass, 1);
  EXPECT_EQ(s.bytesPerPixel, 2);
}

TEST(SurfaceTest, NewSurfacesCopyTheCpuFeatureBits) {
  const uint32_t saved = CpuFeatures;
  CpuFeatures = 0x1F | 0x100;  // only bits 0-4 are feature bits
  cBufferSurface with;
  CpuFeatures = 0;
  cBufferSurface without;
  // Restored before the checks because the variable is global and later surfaces in this process
  // copy it too.
  CpuFeatures = saved;
  EXPECT_EQ(with.flags, 0x1Fu);
  EXPECT_EQ(without.flags, 0u);
}

TEST(SurfaceTest, TransparentColourSnapsToWhatTheDepthHolds) {
  struct Case {
    int32_t depth;
    uint32_t colour, native, snapped;
  };
  // Low bits that a channel cannot hold are dropped: at 15 bits FF keeps five bits and returns as
  // F8, while green at 16 bits keeps six and returns as FC. For 0x00102030 at 16 bits, red 0x30
  // gives 6 << 11, green 0x20 gives 8 << 5 and blue 0x10 gives 2, together 0x3102.
  const Case cases[] = {
      {15, 0x00FFFFFF, 0x7FFF, 0x00F8F8F8}, {16, 0x00FFFFFF, 0xFFFF, 0x00F8FCF8},
      {32, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, {24, 0x000000FF, 0x00FF0000, 0x000000FF},
      {16, 0x00102030, 0x3102, 0x00102030}, {8, 0, 0, 0},
      {15, 0, 0, 0}, {16, 0, 0, 0}, {24, 0, 0, 0}, {32, 0, 0, 0},
  };
  for (const Case& c : cases) {
    cBufferSurface s;
    s.SetDepth(c.depth);
    s.SetTransparentColor(c.colour);
    EXPECT_EQ(s.GetTransparentNative(), c.native) << c.depth << " bits, colour " << std::hex << c.colour;
    EXPECT_EQ(s.GetTransparentColor(), c.snapped) << c.depth << " bits, colour " << std::hex << c.colour;
  }
}

TEST(SurfaceTest, ClipRectangleIsKeptInsideTheSurface) {
  struct Case {
    int32_t x, y, w, h;
    int32_t left, top, width, height;  // as GetClipRect reports
  };
  // The left and top edges are raised to 0 and the right and bottom edges lowered to 100, and the
  // size reported is their difference. So -5 with width 10 ends at 5 and reports 5, and INT_MIN +
  // INT_MAX ends at -1 and reports -1.
  const Case cases[] = {
      {-5, -5, 10, 10, 0, 0, 5, 5},
      {90, 95, 50, 50, 90, 95, 10, 5},
      {10, 20, INT_MAX, INT_MAX, 10, 20, 90, 80},   // x + w in 64 bits
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, -1, -1},  // ends left of the surface: empty
      {50, 50, -10, 5, 50, 50, -10, 5},                   // inverted: kept, draws nothing
  };
  SurfacePtr s = MakeSurface(32, 100, 100);
  ASSERT_TRUE(s);
  for (const Case& c : cases) {
    // Each call replaces the previous clip rectangle instead of intersecting with it; otherwise
    // the second case could not reach x 90 after the first ended at 5.
    s->SetClipRect(c.x, c.y, c.w, c.h);
    int32_t x, y, w, h;
    s->GetClipRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{c.left, c.top, c.width, c.height}))
        << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
  }
}

TEST(SurfaceTest, FillStopsAtTheClipEdgeWhateverTheWidth) {
  SurfacePtr s = MakeSurface(32, 40, 4);
  ASSERT_TRUE(s);
  s->FillRectColor(0, 0, 40, 4, 0);
  s->SetClipRect(0, 0, 30, 4);
  // 10 + 0x7FFFFFFF does not fit in 32 bits, yet the fill must cover exactly x 10 to 29.
  EXPECT_EQ(s->FillRectColor(10, 1, 0x7FFFFFFF, 1, 0x00FFFFFF), 1);
  uint32_t c = 0;
  for (int32_t x = 0; x < 40; ++x) {
    // Without the reset, reads from x 30 on would be refused and leave c at its old value, so the
    // check would prove nothing.
    s->ResetClipRect();
    s->GetPixelColor(x, 1, &c);
    EXPECT_EQ(c, x >= 10 && x < 30 ? 0x00FFFFFFu : 0u) << "x " << x;
    s->GetPixelColor(x, 0, &c);
    EXPECT_EQ(c, 0u);
  }
  s->SetClipRect(0, 0, 30, 4);
  // One fill starts right of the clip rectangle and the other ends at x -5; both report 0 for
  // nothing drawn.
  EXPECT_EQ(s->FillRect(INT_MAX, 0, INT_MAX, 1, 0xFF), 0);
  EXPECT_EQ(s->FillRect(-10, 0, 5, 1, 0xFF), 0);
}

TEST(SurfaceTest, PixelsOutsideTheClipRectangleAreLeftAlone) {
  SurfacePtr s = MakeSurface(24, 10, 10);
  ASSERT_TRUE(s);
  s->FillRectColor(0, 0, 10, 10, 0x00010203);
  s->SetClipRect(2, 2, 4, 4);
  // The clip rectangle covers 2 to 5 on both axes, so x 1 and x 6 are the nearest columns outside
  // it.
  s->SetPixelColor(1, 2, 0x00FFFFFF);
  s->SetPixel(6, 2, 0x00FFFFFF);
  // A marker value: a refused read returns 0 and must leave the output untouched.
  uint32_t out = 0xDEADBEEF;
  EXPECT_EQ(s->GetPixel(1, 2, &out), 0);
  EXPECT_EQ(out, 0xDEADBEEFu);
  EXPECT_EQ(s->GetPixelColor(2, 6, &out), 0);
  s->ResetClipRect();
  EXPECT_EQ(s->GetPixelColor(1, 2, &out), 1);
  EXPECT_EQ(out, 0x00010203u);
  EXPECT_EQ(s->GetPixelColor(6, 2, &out), 1);
  EXPECT_EQ(out, 0x00010203u);
}

TEST(SurfaceTest, NativeValuesOfDeepSurfacesWriteWholePixels) {
  struct Case {
    int32_t depth;
    uint32_t native;
    uint32_t read_back;  // GetPixel: colour value at 24/32 bits
  };
  // SetPixel takes the native value with blue in the low byte, while GetPixel returns a colour, so
  // bytes 0 and 2 trade places. At 8 bits only the low byte of 0x1FF is stored.
  const Case cases[] = {{24, 0x00123456, 0x00563412}, {32, 0x00ABCDEF, 0x00EFCDAB}, {8, 0x1FF, 0xFF}};
  for (const Case& c : cases) {
    SurfacePtr s = MakeSurface(c.depth, 3, 2);
    ASSERT_TRUE(s);
    s->FillRect(0, 0, 3, 2, 0);
    s->SetPixel(1, 1, c.native);
    s->FillRect(2, 0, 1, 1, c.native);
    uint32_t got = 0;
    s->GetPixel(1, 1, &got);
    EXPECT_EQ(got, c.read_back) << c.depth;
    s->GetPixel(2, 0, &got);
    EXPECT_EQ(got, c.read_back) << c.depth;
    s->GetPixel(0, 0, &got);
    EXPECT_EQ(got, 0u) << c.depth;
  }
}

TEST(SurfaceTest, EightBitSurfaceWithoutPaletteReadsAsGrey) {
  cBufferSurface prototype;
  // SetDepth alone gives the prototype no palette, unlike MakeSurface.
  prototype.SetDepth(8);
  SurfacePtr s(prototype.Create(2, 1));
  ASSERT_TRUE(s);
  s->SetPixel(0, 0, 0x40);
  uint32_t colour = 0, index = 0;
  s->GetPixel(0, 0, &index);
  s->GetPixelColor(0, 0, &colour);
  EXPECT_EQ(index, 0x40u);
  EXPECT_EQ(colour, 0x00404040u);
  std::vector<uint32_t> block(4);
  s->ReadColorBlock(0, 0, 2, 2, block.data());  // the second row repeats the first
  EXPECT_EQ(block[0], 0x00404040u);
  EXPECT_EQ(block[2], 0x00404040u);
}

TEST(SurfaceTest, ReplaceIndexReplacesTheSecondColourByTheFirst) {
  SurfacePtr s = MakeSurface(32, 3, 1);
  ASSERT_TRUE(s);
  s->SetPixelColor(0, 0, 0x00112233);
  s->SetPixelColor(1, 0, 0x00445566);
  s->SetPixelColor(2, 0, 0x00112233);
  // The new colour comes first, and at 32 bits both arguments are colours, not native values.
  EXPECT_EQ(s->ReplaceIndex(0x00ABCDEF, 0x00112233), 1);
  uint32_t c[3];
  for (int32_t x = 0; x < 3; ++x) s->GetPixelColor(x, 0, &c[x]);
  EXPECT_EQ(c[0], 0x00ABCDEFu);
  EXPECT_EQ(c[1], 0x00445566u);
  EXPECT_EQ(c[2], 0x00ABCDEFu);
}

TEST(SurfaceTest, ReadColorRectGivesTheTransparentColourOutsideTheClip) {
  SurfacePtr s = MakeSurface(24, 3, 3);
  ASSERT_TRUE(s);
  s->FillRectColor(0, 0, 3, 3, 0x00102030);
  s->SetTransparentColor(0x00FF00FF);
  std::vector<uint32_t> out(3 * 4, 0);
  // Rows -2 and -1 lie above the surface and fill entries 0 to 5; surface rows 0 and 1 fill
  // entries 6 to 11.
  s->ReadColorRect(0, -2, 3, 4, out.data());
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(out[size_t(i)], 0x00FF00FFu) << i;
  for (int32_t i = 6; i < 12; ++i) EXPECT_EQ(out[size_t(i)], 0x00102030u) << i;
  s->ReadColorBlock(-1, -1, 2, 1, out.data());  // clamped to the nearest edge pixel
  EXPECT_EQ(out[0], 0x00102030u);
}

// A temporary wrapper over another surface's state, as the library makes them.
class Wrapper : public cSurfaceImplementation {
 public:
  explicit Wrapper(const cSurfaceImplementation& other) : cSurfaceImplementation(other) {}
  cSurfaceImplementation* Create(int32_t, int32_t) override { return nullptr; }
};

TEST(SurfaceTest, CopiesShareThePixelsAndThePlane) {
  SurfacePtr s = MakeSurface(32, 4, 4);
  ASSERT_TRUE(s && s->CreateAlphaBuffer());
  s->SetClipRect(1, 1, 2, 2);
  {
    // The copy dies at the end of this block, so the checks after it show that the source's pixels
    // and alpha plane outlive it.
    Wrapper copy(*s);
    EXPECT_EQ(copy.buffer, s->buffer);
    EXPECT_EQ(copy.alphaRow0, s->alphaRow0);
    EXPECT_EQ(copy.clipRight, 3);
    copy.FillRectColor(0, 0, 4, 4, 0x00FFFFFF);  // draws into the source's pixels, clipped alike
    copy.flags &= ~kOwnsAlphaPlane;               // the copy must not free what it shares
  }
  uint32_t c = 0;
  s->GetPixelColor(1, 1, &c);
  EXPECT_EQ(c, 0x00FFFFFFu);
  EXPECT_TRUE(s->HasAlphaPlane());
}

TEST(SurfaceTest, ErrorSurfaceDoesNothing) {
  // A plain pointer, since the shared object does not belong to this test.
  cErrorSurface* e = SharedErrorSurface();
  SurfacePtr s = MakeSurface(32, 2, 2);
  EXPECT_EQ(e->Lock(), 0);
  EXPECT_EQ(e->GetType(), 1);
  EXPECT_EQ(e->GetRealSurface(), e);
  EXPECT_EQ(e->Blit(s.get(), 0, 0, 0, 0, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(e->Create(4, 4), nullptr);
  EXPECT_EQ(e->FillRectColor(0, 0, 1, 1, 0), 0);
  EXPECT_EQ(e->DriverHook10(), 0);
  e->SetDepth(24);
  EXPECT_EQ(e->depth, 0);
  EXPECT_EQ(e->GetBlackSubstitute(), 0);
}

}  // namespace
