// Effect objects: the parameter table and its typed accessors, flags, events
// forwarded to a surface that binds, shared tables between copies, and the
// colour's alpha lent to ink effect 13.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/Heap.h"
#include "runtime/core/HeapSeam.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/EffectEx.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

// Names lie end to end, each closed by a zero, in parameter order: Speed is 0 and Tex is 3. A
// smaller count uses just the first ones.
constexpr char kNames[] = "Speed\0Angle\0Kind\0Tex\0";
constexpr uint8_t kTypes[] = {CEffectEx::kParamInt, CEffectEx::kParamFloat, CEffectEx::kParamInt2,
                              CEffectEx::kParamTexture};

// Counts the heap blocks before and after each test. A test's local effects are destroyed before
// TearDown runs, so a table still allocated there has leaked.
class EffectExTest : public testing::Test {
 protected:
  void SetUp() override { blocks_ = platform::HeapBlockCount(korvex::heap::handle()); }
  void TearDown() override {
    // Clears any injected allocation failure, so that it cannot reach the next test.
    platform::ResetHeapHooks();
    EXPECT_EQ(platform::HeapBlockCount(korvex::heap::handle()), blocks_);  // every table freed
  }
  size_t blocks_ = 0;
};

TEST_F(EffectExTest, TypedParameters) {
  CEffectEx e;
  EXPECT_EQ(e.color, 0xFFFFFFFFu);
  ASSERT_EQ(e.Init(7, 9, 0x5, 4, kNames, kTypes), 1);
  EXPECT_EQ(e.GetParamCount(), 4);
  EXPECT_EQ(e.GetUserValue(), 9u);
  // The texture flag was not passed in; it comes from the texture entry in the type list.
  EXPECT_EQ(e.GetFlags(), 0x5u | CEffectEx::kHasTexture);
  // Lookup ignores case but needs the whole name: "ANGLE" finds 1, while the prefix "Ang" finds
  // nothing.
  EXPECT_EQ(e.GetParamIndex("ANGLE"), 1);
  EXPECT_EQ(e.GetParamIndex("tex"), 3);
  EXPECT_EQ(e.GetParamIndex("Ang"), -1);

  e.SetParamFloat(0, 2.9f);  // integer parameter: truncated
  EXPECT_EQ(e.GetParamInt(0), 2);
  EXPECT_EQ(e.GetParamFloat(0), 2.0f);
  e.SetParamFloat(1, -2.9f);
  EXPECT_EQ(e.GetParamInt(1), -2);
  EXPECT_FLOAT_EQ(e.GetParamFloat(1), -2.9f);
  e.SetParamInt(1, 5);  // float parameter: stored as float
  EXPECT_EQ(e.GetParamFloat(1), 5.0f);
  e.SetParamFloat(2, 3e10f);  // beyond int32: saturates, no undefined conversion
  EXPECT_EQ(e.GetParamInt(2), INT32_MAX);
  e.SetParamTexture(0, 77);  // not a texture: ignored
  EXPECT_EQ(e.GetParamInt(0), 2);
  e.SetParamTexture(3, 77);
  EXPECT_EQ(e.GetParamTexture(3), 77u);
  // A texture value is not readable as a number, so the integer accessor answers 0.
  EXPECT_EQ(e.GetParamInt(3), 0);
  // With four parameters the valid indices are 0 to 3, so 4 is the first one past the end. Setters
  // ignore such an index and getters answer 0.
  for (int32_t bad : {-1, 4, 1000}) {
    e.SetParamInt(bad, 1);
    EXPECT_EQ(e.GetParamInt(bad), 0);
    EXPECT_EQ(e.GetParamType(bad), 0);
  }
  EXPECT_EQ(e.GetParamType(1), CEffectEx::kParamFloat);

  // The answer leaves out bits 0 and 2, which the 0x5 given to Init had already set, so its last
  // digit is A and not F. The top four bits are missing too.
  EXPECT_EQ(e.SetFlags(0xFFFFFFFF), 0x0FFFFFFAu);
  EXPECT_EQ(e.GetFlags(), 0xFFFFFFFFu & (CEffectEx::kCallerFlags | CEffectEx::kHasTexture));
  // Only the low 16 bits are kept and they are read back signed: 0x18000 becomes 0x8000, which is
  // -32768.
  e.SetUserWord(0x18000);
  EXPECT_EQ(e.GetUserWord(), -0x8000);

  CEffectEx unnamed;
  EXPECT_EQ(unnamed.GetParamIndex("Speed"), -1);
}

TEST_F(EffectExTest, InitRefusesBadCountsAndFailedAllocations) {
  CEffectEx e;
  // A negative count, one past the largest signed 16-bit value, and the largest int32. Each is
  // refused and leaves the object without parameters.
  for (int32_t count : {-1, 32768, INT32_MAX}) {
    EXPECT_EQ(e.Init(0, 0, 0, count, kNames, nullptr), 0) << count;
    EXPECT_EQ(e.GetParamCount(), 0);
  }
  ASSERT_EQ(e.Init(0, 0, 0, 3, kNames, nullptr), 1);
  // The object already has a table here. When the second Init cannot allocate, it must end up
  // empty rather than keep the old values; TearDown's block count shows that the old table was
  // freed.
  platform::SetHeapFailure(1, UINT32_MAX);
  EXPECT_EQ(e.Init(0, 0, 0, 3, kNames, nullptr), 0);  // the first table is released all the same
  EXPECT_EQ(e.GetParamCount(), 0);
  EXPECT_EQ(e.GetParamInt(0), 0);
  platform::ResetHeapHooks();
  // An effect without parameters is valid and needs neither names nor types.
  EXPECT_EQ(e.Init(0, 0, 0, 0, nullptr, nullptr), 1);
}

// The table must outlive every object but the last one that uses it. Freeing it too early would
// break the reads below, and never freeing it would fail the block count in TearDown.
TEST_F(EffectExTest, CopiesShareOneTable) {
  auto* original = CEffectEx::New();
  ASSERT_NE(original, nullptr);
  original->Init(0, 0, 0, 2, kNames, kTypes);
  {
    CEffectEx copy(*original);
    copy.SetParamInt(0, 41);
    EXPECT_EQ(original->GetParamInt(0), 41);  // shared, not copied
    CEffectEx assigned;
    assigned.Init(0, 0, 0, 5, kNames, nullptr);  // released by the assignment
    assigned = copy;
    // Self-assignment must not release the table it is about to keep; the 41 read next depends on
    // that.
    assigned = assigned;
    EXPECT_EQ(assigned.GetParamInt(0), 41);
  }
  EXPECT_EQ(original->GetParamInt(0), 41);  // still alive after two copies went
  CEffectEx::Delete(original);
  CEffectEx::Delete(nullptr);
}

// A surface that accepts effects and records the events it gets.
struct BindingSurface : cBufferSurface {
  std::vector<std::string> events;
  void AttachEffect(CEffectEx* effect) override {
    // Setting binding is how a surface accepts an effect: Attach then answers 1 and parameter
    // changes are forwarded.
    effect->binding = 1;
    events.push_back("attach");
  }
  void DetachEffect(CEffectEx*) override { events.push_back("detach"); }
  int32_t BindEffect(uintptr_t, uintptr_t a, uintptr_t b) override {
    // Both arguments go into the record as their sum, so BindTo with 2 and 3 gives "bind 5". The
    // returned 5 is a separate value that BindTo must pass back.
    events.push_back("bind " + std::to_string(a + b));
    return 5;
  }
  void OnEffectParamChanged(uintptr_t, uintptr_t index) override {
    events.push_back("changed " + std::to_string(index));
  }
};

TEST_F(EffectExTest, EventsReachTheSurfaceOnlyWhenBound) {
  cSurfaceHandle memory;
  cBufferSurface prototype;
  prototype.SetDepth(32);
  SetSurfacePrototype(&memory, prototype.Create(4, 4));
  CEffectEx unbound;
  EXPECT_EQ(unbound.Attach(&memory), 0);  // the library's surfaces never bind
  EXPECT_EQ(unbound.Attach(nullptr), 0);

  cSurfaceHandle handle;
  auto* surface = new BindingSurface;
  SetSurfacePrototype(&handle, surface);
  {
    CEffectEx e;
    e.Init(0, 0, 0, 2, kNames, kTypes);
    e.SetParamInt(0, 1);  // not bound: nothing sent
    EXPECT_EQ(e.Attach(&handle), 1);
    EXPECT_EQ(e.Attach(&handle), 1);  // already bound: no second attach
    e.SetParamFloat(1, 1.5f);
    // Parameter 1 is a float, so the texture setter ignores it and no second "changed" event
    // follows.
    e.SetParamTexture(1, 3);
    EXPECT_EQ(e.BindTo(&handle, 2, 3), 5);
    EXPECT_EQ(e.BindTo(nullptr, 2, 3), 0);
    e.Detach(0);
  }
  // The events are read after the block because the second "detach" comes from the effect's
  // destruction; the first is the explicit Detach. The handle is still alive here, so the surface
  // pointer is valid.
  EXPECT_EQ(surface->events,
            std::vector<std::string>({"attach", "changed 1", "bind 5", "detach", "detach"}));
}

TEST_F(EffectExTest, ColourAlphaDrivesInkEffect13) {
  cBufferSurface prototype;
  prototype.SetDepth(32);
  auto make = [&](uint32_t fill) {
    std::unique_ptr<cSurfaceImplementation> s(prototype.Create(3, 2));
    s->FillRect(0, 0, 3, 2, fill);
    return s;
  };
  auto pixels = [](cSurfaceImplementation& s) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) {
        uint32_t v;
        // Copies the four bytes of a pixel into an integer, so the pixel address need not be read
        // through another pointer type.
        std::memcpy(&v, s.PixelAt(x, y), 4);
        out.push_back(v);
      }
    return out;
  };
  auto src = make(0x00C08040);
  CEffectEx e;
  struct Case {
    uint32_t colour;
    // A value of -1 means no reference blit: the expected surface keeps its background, as alpha 0
    // must draw nothing.
    int32_t plain_effect;  // the blit it must equal
    uint32_t plain_parameter;
  };
  // Only the alpha byte counts: FF equals a plain copy with effect 0, and 0x80FFFFFF equals effect
  // 0x1000 with parameter 0x80000000, its colour bits dropped.
  for (const Case& c : {Case{0xFFFFFFFF, 0, 0}, Case{0x00FFFFFF, -1, 0}, Case{0x80FFFFFF, 0x1000, 0x80000000},
                        Case{0x20000000, 0x1000, 0x20000000}}) {
    e.SetColor(c.colour);
    // Both destinations are made anew for each case, so blended pixels do not carry over into the
    // next one.
    auto with_object = make(0x00102030), expected = make(0x00102030);
    // Effect 13 takes the address of the effect object as its parameter. The blit answers 1 even
    // when alpha 0 leaves the destination unchanged.
    EXPECT_EQ(src->Blit(with_object.get(), 0, 0, 0, 0, 3, 2, 0, 13, reinterpret_cast<uintptr_t>(&e), 0), 1);
    if (c.plain_effect >= 0) src->Blit(expected.get(), 0, 0, 0, 0, 3, 2, 0, c.plain_effect, c.plain_parameter, 0);
    EXPECT_EQ(pixels(*with_object), pixels(*expected)) << std::hex << c.colour;
  }
}

}  // namespace
