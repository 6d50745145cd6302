// The facade on real memory surfaces: Create's small-surface rule, direct
// pixel access, alpha surfaces, palettes and the 8-bit paths, failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "RecordingSurface.h"
#include "platform/base/Heap.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/surface/AlphaBufferSurface.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceHandle.h"

namespace {

// Palettes are per thread: each test registers its thread, as thread attach will.
class FacadeTest : public ::testing::Test {
 protected:
  // The heap hooks are reset before as well as after the body, so a SetHeapFailure armed in one
  // test cannot reach the next.
  void SetUp() override {
    platform::ResetHeapHooks();
    korvex::RegisterPaletteThread();
  }
  void TearDown() override {
    // The hooks go first, so that unregistering the thread runs without injected allocation
    // failures.
    platform::ResetHeapHooks();
    korvex::UnregisterPaletteThread();
  }

  // A handle on a new buffer surface of the depth and size.
  void Make(cSurfaceHandle& handle, int32_t depth, int32_t width, int32_t height) {
    // The prototype is local and owns maker, which goes with it on return. What Create leaves in
    // the handle must therefore be a separate surface.
    cSurfaceHandle prototype;
    auto* maker = new cBufferSurface;
    maker->SetDepthAndPalette(depth);
    prototype.implementation = maker;
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(handle.Create(width, height, &prototype));
  }
};

// --- Create's small-surface rule --------------------------------------------

std::vector<std::string> rule_log;
// The lookup lambdas capture nothing, so the test's local handles reach them through these
// pointers.
cSurfaceHandle* dib_prototype = nullptr;
cSurfaceHandle* registered_d3d9 = nullptr;
cSurfaceHandle* registered_d3d8 = nullptr;

TEST_F(FacadeTest, SmallDriverSurfacesAreMadeAsDibSections) {
  cSurfaceHandle dib, d3d9_type5, d3d8_type5;
  // The name is what the log lines start with, and the last argument is the surface type the rule
  // looks at.
  dib.implementation = new RecordingSurface("dib", &rule_log, 1, 1, 3);
  d3d9_type5.implementation = new RecordingSurface("t10", &rule_log, 1, 1, 10);
  d3d8_type5.implementation = new RecordingSurface("t14", &rule_log, 1, 1, 14);
  dib_prototype = &dib;
  registered_d3d9 = &d3d9_type5;
  registered_d3d8 = &d3d8_type5;
  // The first function answers for the DIB section prototype. The second is asked by kind: 5 gives
  // the type 10 record, any other kind the type 14 record.
  SetPrototypeLookup({[](int32_t) { return dib_prototype; },
                      [](int32_t kind) { return kind == 5 ? registered_d3d9 : registered_d3d8; }});

  struct Case {
    int32_t type;
    bool registered;  // the prototype is the module's own type-5 record
    int32_t width, height;
    const char* maker;
  };
  // The limit is 8 on both sides, inclusive: type 9 at 8 by 8 goes to the DIB section, but 9 by 8
  // and 8 by 9 stay with the prototype. Types 10 and 14 follow the same rule unless the prototype
  // is the registered record itself, which then makes even a small surface. Types 11, 12, 15 and 1
  // keep their own prototype at these small sizes.
  const Case cases[] = {
      {9, false, 8, 8, "dib"},   {9, false, 9, 8, "p9"},   {9, false, 8, 9, "p9"},   {13, false, 1, 1, "dib"},
      {10, false, 8, 8, "dib"},  {10, true, 8, 8, "t10"},  {14, false, 2, 2, "dib"}, {14, true, 2, 2, "t14"},
      {11, false, 8, 8, "p11"},  {12, false, 8, 8, "p12"}, {15, false, 8, 8, "p15"}, {1, false, 1, 1, "p1"},
      {9, false, 0, -3, "dib"},  // sizes of 0 or less become 1 first
  };
  for (const Case& c : cases) {
    cSurfaceHandle own;
    // A registered case must pass the very handle that the lookup returns, since an equal type in
    // another handle counts as an ordinary prototype: type 10 at 8 by 8 gives "dib" from own but
    // "t10" from the record.
    cSurfaceHandle* prototype = c.registered ? (c.type == 10 ? &d3d9_type5 : &d3d8_type5) : &own;
    if (!c.registered) own.implementation = new RecordingSurface("p" + std::to_string(c.type), &rule_log, 1, 1, c.type);
    // Emptied after the setup and right before Create, so the log holds nothing but what this
    // round's Create calls.
    rule_log.clear();
    cSurfaceHandle made;
    made.Create(c.width, c.height, prototype);
    // One entry means that a single maker was asked; a first try on the other one would show as a
    // second line.
    ASSERT_EQ(rule_log.size(), 1u);
    // The maker is the part of the line before the first dot: "p9.Create(9,8)" gives "p9".
    EXPECT_EQ(rule_log[0].substr(0, rule_log[0].find('.')), c.maker) << "type " << c.type << ", " << c.width;
  }
  // The lookup points at handles local to this test, so it is taken away before they are
  // destroyed.
  SetPrototypeLookup({nullptr, nullptr});
}

// --- Direct pixel access ----------------------------------------------------

TEST_F(FacadeTest, DirectPixelsRoundTripWithTheDepthsPrecision) {
  struct Case {
    int32_t depth;
    uint32_t colour, read_back;
  };
  // Channels lose their low bits and are read back with zeros there. At 15 bits each keeps 5, so
  // 0xFF becomes 0xF8; at 16 green keeps 6 and becomes 0xFC. In 0x00070307 the values 7, 3 and 7
  // lie wholly in the dropped bits, which leaves 0.
  const Case cases[] = {
      {15, 0x00FFFFFF, 0x00F8F8F8}, {16, 0x00FFFFFF, 0x00F8FCF8}, {16, 0x00070307, 0},
      {24, 0x00123456, 0x00123456}, {32, 0x00123456, 0x00123456},
  };
  for (const Case& c : cases) {
    cSurfaceHandle h;
    Make(h, c.depth, 3, 2);
    h.SetOrigin(50, 50);  // the direct forms ignore it
    // Less the origin, this clip rectangle covers just pixel (0, 0). The write to (2, 1) lies
    // outside it and must still land.
    h.SetClipRect(50, 50, 1, 1);
    h.SetPixelDirect(2, 1, c.colour);
    EXPECT_EQ(h.GetPixelDirect(2, 1), c.read_back) << c.depth;
  }
}

TEST_F(FacadeTest, DirectPixelsOutsideTheSurfaceAreNeitherReadNorWritten) {
  for (int32_t depth : {8, 16, 24, 32}) {
    cSurfaceHandle h;
    Make(h, depth, 3, 2);
    cSurfaceImplementation* s = h.implementation;
    // The pattern and both snapshots run 7 bytes past the two rows, so a stray write right behind
    // the last row shows too. The byte is not 0, so an index of 0 read back cannot have come from
    // the buffer.
    std::memset(s->buffer, 0x5A, size_t(s->pitch) * 2 + 7);
    const std::vector<uint8_t> before(s->buffer, s->buffer + s->pitch * 2 + 7);
    // Valid positions are x 0 to 2 and y 0 to 1. The first four points are one step out on each
    // side; the extreme ones would overflow an offset computed before the range check.
    const int32_t outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MAX, INT_MAX}, {INT_MIN, 0}};
    for (const auto& p : outside) {
      h.SetPixelDirect(p[0], p[1], 0x00FFFFFF);
      h.SetPixelIndexDirect(p[0], p[1], 7);
      EXPECT_EQ(h.GetPixelDirect(p[0], p[1]), 0u) << depth;
      EXPECT_EQ(h.GetPixelIndexDirect(p[0], p[1]), 0u) << depth;
    }
    EXPECT_EQ(std::vector<uint8_t>(s->buffer, s->buffer + s->pitch * 2 + 7), before) << depth;
  }
}

TEST_F(FacadeTest, DirectFormsAtEightBitsGoThroughThePalette) {
  cSurfaceHandle h;
  Make(h, 8, 4, 1);
  ASSERT_TRUE(h.GetPalette());
  // A colour taken from the palette has an exact match, so it survives the way through an index.
  // The index found need not be 200 if another entry has the same colour, hence the comparison
  // with GetNearestIndex below.
  const uint32_t colour = h.GetPaletteEntryColor(200);
  h.SetPixelDirect(1, 0, colour);
  EXPECT_EQ(h.GetPixelIndexDirect(1, 0), uint32_t(h.GetNearestIndex(colour)));
  EXPECT_EQ(h.GetPixelDirect(1, 0), colour);
  h.SetPixelIndexDirect(2, 0, 200);
  EXPECT_EQ(h.GetPixelDirect(2, 0), colour);
  EXPECT_EQ(h.GetPixelIndexDirect(2, 0), 200u);
}

// --- Fills and clipping through origins ---------------------------------------

TEST_F(FacadeTest, FillWithTheLargestWidthStopsAtTheClipEdge) {
  cSurfaceHandle h;
  Make(h, 32, 40, 2);
  h.FillColor(0);
  h.SetOrigin(-5, 0);
  h.SetClipRect(-5, 0, 30, 2);
  // With the origin at -5, x 5 is column 10 and the clip rectangle covers columns 0 to 29. Column
  // 10 plus 0x7FFFFFFF does not fit in 32 bits, so the width has to be cut without forming that
  // sum; columns 10 to 29 are painted.
  EXPECT_EQ(h.FillRectColor(5, 0, 0x7FFFFFFF, 1, 0x00FFFFFF), 1);
  for (int32_t x = 0; x < 40; ++x)
    EXPECT_EQ(h.GetPixelDirect(x, 0), x >= 10 && x < 30 ? 0x00FFFFFFu : 0u) << x;
  EXPECT_EQ(h.FillRectColor(INT_MIN, 0, 10, 1, 1), 0);  // far off to the left after the origin
}

// --- Palettes and the 8-bit paths ---------------------------------------------

TEST_F(FacadeTest, PaletteEntryIndexesAreCheckedUnsigned) {
  cSurfaceHandle h;
  Make(h, 8, 2, 2);
  std::vector<platform::PALETTEENTRY> out(300, platform::PALETTEENTRY{1, 2, 3, 4});
  struct Case {
    int32_t first, count, result, copied;
  };
  // A negative first index is huge when taken as unsigned, so it fails the same test as 256. From
  // 250 with a count of 10 the result is the 10 asked for, though just the 6 entries 250 to 255
  // are copied.
  const Case cases[] = {{-1, 5, 0, 0}, {256, 1, 0, 0}, {INT_MIN, 5, 0, 0}, {0, 0, 0, 0},
                        {0, -5, 0, 0}, {250, 10, 10, 6}, {0, 256, 256, 256}};
  for (const Case& c : cases) {
    std::fill(out.begin(), out.end(), platform::PALETTEENTRY{1, 2, 3, 4});
    EXPECT_EQ(h.GetPaletteEntries(out.data(), c.first, c.count), c.result) << c.first << ", " << c.count;
    // A copied entry loses the marker 4 in peFlags, so the first entry that still has it ends the
    // count. The 300 slots leave room to notice a copy that runs past 256.
    int32_t copied = 0;
    while (copied < 300 && out[size_t(copied)].peFlags != 4) ++copied;
    EXPECT_EQ(copied, c.copied) << c.first << ", " << c.count;
  }
  // Without a buffer the call reports the palette size, whereas a count of 0 with a buffer gives
  // 0.
  EXPECT_EQ(h.GetPaletteEntries(nullptr, 0, 0), 256);
  EXPECT_EQ(h.GetPaletteEntryColor(-1), 0u);
  EXPECT_EQ(h.GetPaletteEntryColor(256), 0u);
  EXPECT_NE(h.GetPaletteEntryColor(255), 0u);
}

TEST_F(FacadeTest, PaletteSettersNeedEightBits) {
  cSurfaceHandle deep, indexed;
  Make(deep, 24, 2, 2);
  Make(indexed, 8, 2, 2);
  EXPECT_EQ(deep.SetPalette(indexed.GetPalette(), 0), 0);
  EXPECT_EQ(deep.GetLastError(), uint32_t(korvex::ErrPaletteDepth));
  // The palette passed in is the one the surface already uses, so replacing it must not lose it
  // halfway.
  EXPECT_EQ(indexed.SetPalette(indexed.GetPalette(), 1), 1);

  korvex::LogPalette256 grey{};
  grey.palVersion = 0x300;
  grey.palNumEntries = 256;
  // Entry i is grey level i, which puts white at index 255.
  for (int32_t i = 0; i < 256; ++i) grey.palPalEntry[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  indexed.FillColor(0x00FFFFFF);  // nearest of white in the default palette
  const uint32_t white_index = indexed.GetPixelIndexDirect(0, 0);
  EXPECT_EQ(indexed.GetPaletteEntryColor(int32_t(white_index)), 0x00FFFFFFu);
  ASSERT_EQ(indexed.SetPaletteEntries(reinterpret_cast<platform::LOGPALETTE*>(&grey), 1), 1);
  EXPECT_EQ(indexed.GetPixelIndexDirect(0, 0), 255u);  // remapped: the picture keeps its colours
  EXPECT_EQ(indexed.GetPixelDirect(0, 0), 0x00FFFFFFu);
}

TEST_F(FacadeTest, PaletteFromAPaletteObjectTakesItsFirst256Entries) {
  cSurfaceHandle deep, indexed;
  Make(deep, 32, 1, 1);
  Make(indexed, 8, 1, 1);
  korvex::LogPalette256 entries{};
  entries.palVersion = 0x300;
  entries.palNumEntries = 256;
  // Red falls while blue rises, so entry 10 is red 245 (0xF5) and blue 10 (0x0A), read as
  // 0x000A00F5.
  for (int32_t i = 0; i < 256; ++i) entries.palPalEntry[i] = {uint8_t(255 - i), 0, uint8_t(i), 0};
  platform::HPALETTE object = platform::CreatePalette(reinterpret_cast<platform::LOGPALETTE*>(&entries));
  EXPECT_EQ(deep.SetPaletteFromHPALETTE(object, 0), 0);
  EXPECT_EQ(deep.GetLastError(), uint32_t(korvex::ErrPaletteDepth));
  EXPECT_EQ(indexed.SetPaletteFromHPALETTE(object, 0), 1);
  EXPECT_EQ(indexed.GetPaletteEntryColor(10), 0x000A00F5u);
  platform::DeleteObject(object);
  // Fails two allocations from the next one on, the attempt and its retry. The palette object is
  // already deleted, yet the error reported is the memory one.
  platform::SetHeapFailure(1, 2);
  EXPECT_EQ(indexed.SetPaletteFromHPALETTE(object, 0), 0);
  EXPECT_EQ(indexed.GetLastError(), uint32_t(korvex::ErrNoMemory));
}

TEST_F(FacadeTest, EightBitColoursMapToNearestIndexes) {
  cSurfaceHandle h;
  Make(h, 8, 4, 1);
  const uint32_t orange = 0x000080F0;
  const uint32_t nearest = h.GetPaletteEntryColor(h.GetNearestIndex(orange));
  h.FillRectColor(0, 0, 4, 1, orange);
  h.FillRectColor(3, 0, 1, 1, kIndexFlag | 7);  // an index as it is
  EXPECT_EQ(h.GetPixelDirect(0, 0), nearest);
  EXPECT_EQ(h.GetPixelIndexDirect(3, 0), 7u);
  // The new colour comes first and the old one second. Pixels 0 to 2 change, while pixel 3 keeps
  // index 7.
  EXPECT_EQ(h.ReplaceIndex(0x00FFFFFF, orange), 1);  // every pixel of orange's index becomes white
  EXPECT_EQ(h.GetPixelDirect(1, 0), 0x00FFFFFFu);
  EXPECT_EQ(h.GetPixelIndexDirect(3, 0), 7u);

  h.SetTransparentColor(orange);
  // At 8 bits the native form is the index, so reading the colour back gives the palette's nearest
  // colour instead of the orange that was set.
  EXPECT_EQ(h.GetTransparentNative(), uint32_t(h.GetNearestIndex(orange)));
  EXPECT_EQ(h.GetTransparentColor(), nearest);
  h.SetTransparentColor(0);
  EXPECT_EQ(h.GetTransparentNative(), 0u);
}

// --- Alpha surfaces and the grey palette ---------------------------------------

TEST_F(FacadeTest, AlphaSurfaceViewsABottomUpPlaneWithinItsBlock) {
  cSurfaceHandle h;
  Make(h, 32, 3, 3);
  std::vector<uint8_t> plane = {30, 31, 32, 0, 20, 21, 22, 0, 10, 11, 12, 0};  // row 0 is the last
  // Row 0 starts at byte 8 and each next row lies 4 bytes earlier: 10, 11, 12, then 20, 21, 22,
  // then 30, 31, 32. Pixel (2, 2) is thus byte 2, with value 32.
  h.SetAlphaBuffer(plane.data() + 8, -4);
  cSurfaceHandle* alpha = h.GetAlphaSurface();
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->GetDepth(), 8);
  uint32_t colour = 0;
  alpha->GetPixelColor(2, 2, &colour);
  EXPECT_EQ(colour, 0x00202020u);  // 32, grey
  alpha->GetPixelColor(0, 0, &colour);
  EXPECT_EQ(colour, 0x000A0A0Au);
  alpha->FillColor(kIndexFlag | 99);
  EXPECT_EQ(plane[0], 99);
  EXPECT_EQ(plane[3], 0);  // the row's padding is not part of the view
  // The view is a heap handle that the caller deletes; the plane stays with the vector.
  DeleteSurface(alpha);
}

TEST_F(FacadeTest, GreyPaletteIsOneObjectForEveryThreadAndOutlivesThem) {
  uint8_t plane[4] = {};
  cAlphaBufferSurface here(plane, 2, 2, 2);
  korvex::SharedPalette* other = nullptr;
  std::thread([&] {
    cAlphaBufferSurface there(plane, 2, 2, 2);  // this thread has no palette registry
    other = there.palette;
  }).join();
  ASSERT_TRUE(here.palette);
  // The other thread's surface is gone by now, so its palette pointer is compared and not
  // followed.
  EXPECT_EQ(here.palette, other);
  // Index and level are the same number: 77 is 0x4D in all three channels.
  EXPECT_EQ(here.GetPaletteEntryColor(77), 0x004D4D4Du);
  EXPECT_EQ(here.GetNearestIndex(0x00404040), 0x40);
}

// --- Allocation failures ----------------------------------------------------

TEST_F(FacadeTest, AllocationFailuresLeaveEmptyHandlesAndNoLeaks) {
  cSurfaceHandle prototype;
  auto* maker = new cBufferSurface;
  maker->SetDepthAndPalette(24);
  prototype.implementation = maker;

  cSurfaceHandle h;
  // An unlimited count also defeats any retry, so both Create and NewSurface have to give up.
  platform::SetHeapFailure(1, UINT32_MAX);
  EXPECT_EQ(h.Create(10, 10, &prototype), nullptr);
  EXPECT_EQ(h.IsValid(), 0);
  EXPECT_EQ(h.GetLastError(), uint32_t(korvex::ErrNoMemory));
  EXPECT_EQ(NewSurface(), nullptr);
  platform::ResetHeapHooks();

  ASSERT_TRUE(h.Create(10, 10, &prototype));
  EXPECT_EQ(h.GetLastError(), 0u);
  ASSERT_TRUE(h.CreateAlphaBuffer());
  DeleteSurface(h.GetAlphaSurface());  // the grey palette exists from here on
  platform::SetHeapFailure(1, 2);      // the heap handle of the view, and its retry
  EXPECT_EQ(h.GetAlphaSurface(), nullptr);
  // The two failures armed before are used up by the alpha view, so the clone needs its own.
  platform::SetHeapFailure(1, 2);
  cSurfaceHandle copy;
  EXPECT_EQ(copy.CloneFrom(&h, -1, -1), nullptr);
  EXPECT_EQ(copy.GetLastError(), uint32_t(korvex::ErrNoMemory));
}

}  // namespace
