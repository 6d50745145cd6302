// Buffer, alpha-buffer and DIB surfaces: pitches, pixel blocks, alpha planes,
// allocation failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/Heap.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/surface/AlphaBufferSurface.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/DIBSurface.h"

namespace {

// Lets unique_ptr dispose of a surface through Delete(), which the surface classes provide for
// that purpose.
struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

class MemorySurfaceTest : public ::testing::Test {
 protected:
  // Planned heap failures are global state; clearing them before and after keeps one test's
  // failures out of another.
  void SetUp() override { platform::ResetHeapHooks(); }
  void TearDown() override { platform::ResetHeapHooks(); }

  SurfacePtr Make(int32_t depth, int32_t width, int32_t height) {
    cBufferSurface prototype;
    prototype.SetDepth(depth);
    return SurfacePtr(prototype.Create(width, height));
  }
};

TEST_F(MemorySurfaceTest, PitchesAreWholeWordsAndRowZeroIsEightByteAligned) {
  struct Case {
    int32_t depth, width, pitch;
  };
  // Rows are rounded up to 4 bytes: three 24-bit pixels take 9 and get 12, three 16-bit pixels
  // take 6 and get 8.
  const Case cases[] = {{24, 3, 12}, {15, 3, 8}, {16, 3, 8}, {8, 3, 4}, {32, 3, 12}, {8, 1, 4}, {24, 1, 4}};
  for (const Case& c : cases) {
    SurfacePtr s = Make(c.depth, c.width, 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pitch, c.pitch) << c.depth << " bits, width " << c.width;
    EXPECT_EQ(s->rowStep, c.pitch);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->row0) % 8, 0u);
    // The 7 extra bytes leave room to move row 0 up to an 8-byte boundary inside the block, so
    // `buffer` is the address to free and `row0` may lie above it.
    EXPECT_EQ(platform::HeapSize(nullptr, 0, s->buffer), size_t(c.pitch) * 2 + 7);
    EXPECT_EQ(s->GetType(), 1);
    EXPECT_EQ(s->Lock(), 1);
  }
}

TEST_F(MemorySurfaceTest, AllocPixelsReplacesTheBlockOrKeepsTheOld) {
  SurfacePtr s = Make(15, 4, 4);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->CreateAlphaBuffer());
  // The old alpha plane fitted the old size, so it is dropped with the old pixels. The clip
  // rectangle follows the new width.
  EXPECT_EQ(s->AllocPixels(100, 10), 1);
  EXPECT_EQ(s->pitch, 200);
  EXPECT_EQ(s->width, 100);
  EXPECT_EQ(s->clipRight, 100);
  EXPECT_EQ(s->alphaRow0, nullptr);

  uint8_t* old = s->buffer;
  platform::SetHeapFailure(1, 2);  // the allocation and its one retry
  // The new block must be obtained before the old one is given up; otherwise a failure would leave
  // the surface without pixels.
  EXPECT_EQ(s->AllocPixels(50, 50), 0);
  EXPECT_EQ(s->buffer, old);
  EXPECT_EQ(s->width, 100);
}

TEST_F(MemorySurfaceTest, CreateFailsCleanlyWhenMemoryRunsOut) {
  cBufferSurface prototype;
  prototype.SetDepth(32);
  platform::SetHeapFailure(1, 2);
  EXPECT_EQ(prototype.Create(10, 10), nullptr);
  platform::SetHeapFailure(1, 1);  // the retry after compaction succeeds
  SurfacePtr s(prototype.Create(10, 10));
  EXPECT_TRUE(s);
  EXPECT_GE(platform::HeapCompactCalls(), 1u);
}

TEST_F(MemorySurfaceTest, BlocksOfTwoGigabytesOrMoreAreRefused) {
  cBufferSurface prototype;
  prototype.SetDepth(32);
  EXPECT_EQ(prototype.Create(32768, 16384), nullptr);  // pitch x height = 2^31
  EXPECT_EQ(prototype.Create(INT_MAX, 1), nullptr);
  SurfacePtr s = Make(32, 2, 2);
  // 65536 * 4 * 8192 is also 2^31. The refusal must leave the 2 x 2 surface as it was.
  EXPECT_EQ(s->AllocPixels(65536, 8192), 0);
  EXPECT_EQ(s->width, 2);
  s->height = INT_MAX;  // a plane of height rows of width bytes would pass 2^31
  EXPECT_EQ(s->CreateAlphaBuffer(), nullptr);
  EXPECT_EQ(s->alphaRow0, nullptr);
  // Puts the true height back before the surface is used or destroyed again.
  s->height = 2;
}

TEST_F(MemorySurfaceTest, AlphaPlaneOwnershipFollowsAttachAndDetach) {
  SurfacePtr s = Make(32, 5, 3);
  ASSERT_TRUE(s);
  uint8_t* plane = s->CreateAlphaBuffer();
  ASSERT_TRUE(plane);
  // Width 5 is raised to 8, so the plane has 8 * 3 = 24 bytes, all expected to start at 0.
  EXPECT_EQ(s->alphaPitch, 8);
  EXPECT_TRUE(s->flags & kOwnsAlphaPlane);
  for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(plane[i], 0);

  int32_t step = 0;
  EXPECT_EQ(s->DetachAlphaBuffer(&step), plane);
  EXPECT_EQ(step, 8);
  EXPECT_FALSE(s->HasAlphaPlane());
  s.reset();  // must not free the detached plane
  // Writes the plane's last byte after the surface is gone, which is valid only if detaching
  // really handed over the block.
  plane[23] = 1;
  void* block = plane;
  korvex::FreeAndNull(&block);  // the caller owns it now
}

TEST_F(MemorySurfaceTest, OutsidePlanesWithNegativePitchAreAddressedFromTheTop) {
  SurfacePtr s = Make(32, 4, 3);
  ASSERT_TRUE(s);
  std::vector<uint8_t> plane(12);
  s->SetAlphaBuffer(plane.data() + 8, -4);  // row 0 is the last row in memory
  // `alphaBuffer` is the lowest address, two rows below row 0: 8 - 2 * 4 = 0. The vector owns this
  // memory, so the ownership flag must stay clear.
  EXPECT_EQ(s->alphaBuffer, plane.data());
  EXPECT_EQ(s->alphaRowStep, -4);
  EXPECT_EQ(s->alphaPitch, 4);
  EXPECT_FALSE(s->flags & kOwnsAlphaPlane);

  const uint8_t source[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  SurfacePtr t = Make(32, 4, 3);
  EXPECT_EQ(t->CopyAlphaValues(source, 4), 1);  // makes its own plane
  EXPECT_EQ(*t->AlphaAt(0, 2), 3);
  // Row 0 of the source goes to plane[8] and row 2 to plane[0], because the copy follows the
  // signed step.
  EXPECT_EQ(s->CopyAlphaValues(source, 4), 1);
  EXPECT_EQ(plane[0], 3);
  EXPECT_EQ(plane[8], 1);
}

TEST_F(MemorySurfaceTest, WrappedAlphaSurfaceReadsRowsWithItsSignedStep) {
  uint8_t data[8] = {10, 11, 12, 13, 20, 21, 22, 23};
  // Row 0 starts at 20 and row 1, four bytes lower, at 10, so pixel (1, 1) is 11.
  cAlphaBufferSurface view(data + 4, 4, 2, -4);
  EXPECT_EQ(view.depth, 8);
  EXPECT_TRUE(view.bottomUp);
  uint32_t v = 0;
  view.GetPixel(1, 1, &v);
  EXPECT_EQ(v, 11u);
  SurfacePtr made(view.Create(3, 2));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->pitch, 4);
  EXPECT_EQ(made->rowStep, 4);
  EXPECT_EQ(static_cast<cAlphaBufferSurface*>(made.get())->ownsPixels, 1);
}

// A packed DIB: header, then masks or colours, then bits.
struct Dib {
  std::vector<uint8_t> bytes;
  // Points into the vector, so it is valid only until `bytes` is resized or destroyed.
  platform::BITMAPINFO* info() { return reinterpret_cast<platform::BITMAPINFO*>(bytes.data()); }
};

Dib MakeDib(int32_t width, int32_t height, int32_t bits, uint32_t compression, std::vector<uint32_t> extra,
            size_t pixel_bytes) {
  Dib d;
  // Pixel bytes start as zeros. Their number is the caller's choice and is not checked against the
  // width and height in the header.
  d.bytes.resize(40 + extra.size() * 4 + pixel_bytes);
  platform::BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = platform::WORD(bits);
  h.biCompression = compression;
  std::memcpy(d.bytes.data(), &h, sizeof h);
  if (!extra.empty()) std::memcpy(d.bytes.data() + 40, extra.data(), extra.size() * 4);
  return d;
}

TEST_F(MemorySurfaceTest, DibHeadersSelectTheDepthOrAnEmptySurface) {
  struct Case {
    const char* name;
    int32_t width, height, bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    int32_t depth;  // 0: empty surface
  };
  const Case cases[] = {
      {"16 bits 5:6:5 masks", 2, 2, 16, platform::BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, 16},
      {"16 bits 5:5:5 masks", 2, 2, 16, platform::BI_BITFIELDS, {0x7C00, 0x3E0, 0x1F}, 15},
      {"16 bits other masks", 2, 2, 16, platform::BI_BITFIELDS, {0xF00, 0xF0, 0xF}, 0},
      {"16 bits plain", 2, 2, 16, platform::BI_RGB, {}, 15},
      {"32 bits masks", 2, 2, 32, platform::BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 32},
      {"32 bits swapped masks", 2, 2, 32, platform::BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 0},
      {"24 bits", 2, 2, 24, platform::BI_RGB, {}, 24},
      {"run-length", 2, 2, 8, platform::BI_RLE8, {}, 0},
      {"4 bits", 2, 2, 4, platform::BI_RGB, {}, 0},
      {"1 bit", 2, 2, 1, platform::BI_RGB, {}, 0},
      {"zero width", 0, 2, 24, platform::BI_RGB, {}, 0},
      {"negative width", -2, 2, 24, platform::BI_RGB, {}, 0},
      {"zero height", 2, 0, 24, platform::BI_RGB, {}, 0},
      {"most negative height", 2, INT_MIN, 24, platform::BI_RGB, {}, 0},
      {"over 2 GiB of rows", 65536, 8192, 32, platform::BI_RGB, {}, 0},
  };
  for (const Case& c : cases) {
    Dib d = MakeDib(c.width, c.height, c.bits, c.compression, c.masks, 64);
    // 64 bytes are far fewer than some of these headers describe, so the constructor has to reject
    // those from the header alone.
    std::vector<uint8_t> bits(64);
    cDIBSurface s(d.info(), bits.data(), 0);
    EXPECT_EQ(s.depth, c.depth) << c.name;
    EXPECT_EQ(s.Lock(), c.depth ? 1 : 0) << c.name;
  }
  // A null header also gives an empty surface, and such a surface cannot serve as a prototype.
  cDIBSurface none(nullptr, nullptr, 1);
  EXPECT_EQ(none.depth, 0);
  EXPECT_EQ(none.Create(2, 2), nullptr);
  EXPECT_EQ(none.SetDepthAndPalette(24), 0);
}

TEST_F(MemorySurfaceTest, DibRowOrderAndPixelsFollowTheHeader) {
  // 2 x 2, 24 bits: rows of 8 bytes. Bottom-up: the first row in memory is row 1.
  Dib up = MakeDib(2, 2, 24, platform::BI_RGB, {}, 16);
  uint8_t* bits = up.bytes.data() + 40;
  bits[0] = 0x11;       // row 1, pixel 0, blue
  bits[8 + 3] = 0x22;   // row 0, pixel 1, blue
  cDIBSurface s(up.info(), nullptr, 0);
  EXPECT_EQ(s.rowStep, -8);
  EXPECT_EQ(s.row0, bits + 8);
  uint32_t c = 0;
  s.GetPixelColor(0, 1, &c);
  // Colours have blue in the high byte and red in the low one, so a blue of 0x11 reads as
  // 0x00110000.
  EXPECT_EQ(c, 0x00110000u);
  s.GetPixelColor(1, 0, &c);
  EXPECT_EQ(c, 0x00220000u);

  // A negative height means top-down rows: row 0 is the first in memory, the step is positive, and
  // the surface reports the height as 2.
  Dib down = MakeDib(2, -2, 24, platform::BI_RGB, {}, 16);
  cDIBSurface t(down.info(), nullptr, 0);
  EXPECT_EQ(t.row0, down.bytes.data() + 40);
  EXPECT_EQ(t.rowStep, 8);
  EXPECT_EQ(t.height, 2);
}

TEST_F(MemorySurfaceTest, EightBitDibTakesItsColourTableAsPalette) {
  korvex::RegisterPaletteThread();
  {
    // Two colours, then 1 x 2 pixels (rows of 4 bytes), bottom-up.
    Dib d = MakeDib(1, 2, 8, platform::BI_RGB, {0x00FF0000, 0x000000FF}, 8);  // RGBQUADs: red, blue
    // Two colours of 4 bytes put the pixels at 40 + 8 = 48; the count in the header is what places
    // them there.
    d.info()->bmiHeader.biClrUsed = 2;
    d.bytes[48] = 1;  // row 1
    d.bytes[52] = 0;  // row 0
    cDIBSurface s(d.info(), nullptr, 1);
    ASSERT_TRUE(s.palette);
    uint32_t c = 0;
    s.GetPixelColor(0, 0, &c);
    // Row 0 holds index 0, red. The colour table keeps red in the third byte and the result has it
    // in the lowest, so 0x00FF0000 becomes 0x000000FF.
    EXPECT_EQ(c, 0x000000FFu);
    s.GetPixelColor(0, 1, &c);
    EXPECT_EQ(c, 0x00FF0000u);

    cDIBSurface without(d.info(), d.bytes.data() + 48, 0);  // no palette: reads as grey
    EXPECT_EQ(without.palette, nullptr);
    without.GetPixelColor(0, 1, &c);
    EXPECT_EQ(c, 0x00010101u);

    // An 8-bit image can have at most 256 colours, so a count of 257 must give an empty surface.
    d.info()->bmiHeader.biClrUsed = 257;
    cDIBSurface too_many(d.info(), nullptr, 1);
    EXPECT_EQ(too_many.depth, 0);
  }
  // The inner block has already destroyed the surfaces, and with them their use of the palette,
  // before the thread is unregistered.
  korvex::UnregisterPaletteThread();
}

TEST_F(MemorySurfaceTest, ThirtyTwoBitDibGetsAnAlphaPlaneUnlessOpaque) {
  for (uint8_t fourth : {uint8_t(255), uint8_t(0), uint8_t(128)}) {
    Dib d = MakeDib(3, 2, 32, platform::BI_RGB, {}, 24);
    for (size_t i = 0; i < 6; ++i) d.bytes[40 + 4 * i + 3] = fourth;
    cDIBSurface s(d.info(), nullptr, 0);
    // When the fourth byte is 255 in all pixels, a plane would add nothing and none is made. With
    // 0 or 128 the bytes become the plane, so 0 counts as real alpha here.
    EXPECT_EQ(s.HasAlphaPlane(), fourth == 255 ? 0 : 1) << int(fourth);
    if (fourth != 255) {
      EXPECT_EQ(*s.AlphaAt(2, 1), fourth);
    }
  }
}

}  // namespace
