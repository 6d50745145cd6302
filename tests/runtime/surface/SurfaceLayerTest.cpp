// Threads entering and leaving the surface layer, through the exports: the
// prototypes live from the first thread in to the last thread out, nesting
// counts, and each new thread reads the processor-feature word afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <thread>

#include "korvex/KorvexOrdinals.h"
#include "platform/base/Heap.h"
#include "platform/base/Processor.h"
#include "runtime/surface/SurfaceHandle.h"

namespace {

// Loading the library entered the surface layer for this thread: leave it,
// so the tests count threads from none.
[[maybe_unused]] const bool kLeftTheLoadEntry = (korvex_ord_461(), true);

// The 24-bit memory prototype record (valid or not).
cSurfaceHandle* MemoryPrototype24() {
  cSurfaceHandle* record = nullptr;
  EXPECT_EQ(korvex_ord_172(&record, 24, 0, 0), 1);
  return record;
}

bool PrototypesBuilt() { return korvex_ord_610(MemoryPrototype24()) != 0; }

TEST(SurfaceLayerTest, NestedEntriesOnOneThread) {
  ASSERT_FALSE(PrototypesBuilt());
  korvex_ord_461();  // a thread that never entered: nothing
  korvex_ord_594();
  ASSERT_TRUE(PrototypesBuilt());
  EXPECT_EQ(korvex_ord_487(MemoryPrototype24()), 24);
  korvex_ord_594();
  korvex_ord_461();
  EXPECT_TRUE(PrototypesBuilt());
  korvex_ord_461();
  EXPECT_FALSE(PrototypesBuilt());
  korvex_ord_461();  // one leave too many: nothing
  EXPECT_FALSE(PrototypesBuilt());
}

TEST(SurfaceLayerTest, LaterThreadsKeepTheFirstThreadsPrototypes) {
  korvex_ord_594();
  cSurfaceImplementation* built = MemoryPrototype24()->implementation;
  std::promise<void> entered, main_left;
  std::thread other([&] {
    korvex_ord_594();
    EXPECT_EQ(MemoryPrototype24()->implementation, built);
    entered.set_value();
    main_left.get_future().wait();
    EXPECT_EQ(MemoryPrototype24()->implementation, built);
    korvex_ord_461();  // the last one out
    EXPECT_FALSE(PrototypesBuilt());
  });
  entered.get_future().wait();
  korvex_ord_461();
  EXPECT_TRUE(PrototypesBuilt());
  main_left.set_value();
  other.join();
}

TEST(SurfaceLayerTest, ManyThreadsAtOnceLeaveNothingBehind) {
  std::thread threads[6];
  for (std::thread& t : threads)
    t = std::thread([] {
      for (int i = 0; i < 20; ++i) {
        korvex_ord_594();
        korvex_ord_594();
        cSurfaceHandle* record = MemoryPrototype24();
        EXPECT_NE(korvex_ord_610(record), 0);
        korvex_ord_461();
        korvex_ord_461();
      }
    });
  for (std::thread& t : threads) t.join();
}

TEST(SurfaceLayerTest, AThreadWithoutARecordIsNotCounted) {
  platform::SetHeapFailure(1, UINT32_MAX);
  std::thread([] { korvex_ord_594(); }).join();
  platform::ResetHeapHooks();
  EXPECT_FALSE(PrototypesBuilt());
  // Counts stayed balanced: one pair builds and frees them again.
  korvex_ord_594();
  EXPECT_TRUE(PrototypesBuilt());
  korvex_ord_461();
  EXPECT_FALSE(PrototypesBuilt());
}

// Flags a surface made after the calling thread entered carries.
uint32_t FeaturesSeenByANewSurface() {
  uint32_t flags = 0;
  std::thread([&] {
    korvex_ord_594();
    cSurfaceHandle* handle = korvex_ord_173();
    if (korvex_ord_372(handle, 1, 1, MemoryPrototype24())) flags = handle->implementation->flags & 0x1F;
    korvex_ord_174(handle);
    korvex_ord_461();
  }).join();
  return flags;
}

TEST(SurfaceLayerTest, ProcessorFeatureWord) {
  constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26, k30 = 1u << 30, k31 = 1u << 31;
  struct Case {
    const char* name;
    uint32_t processor_type;
    uint32_t highest_leaf;
    uint32_t edx;
    uint32_t expected;
  };
  const Case cases[] = {
      {"486", 486, 1, kMmx | kSse | kSse2 | k31 | k30, 0},
      {"386", 386, 1, kMmx, 0},
      {"no leaf 1", 586, 0, kMmx | kSse | kSse2, 0},
      {"nothing", 586, 1, 0, 0},
      {"mmx", 586, 1, kMmx, 0x1},
      {"sse without mmx", 586, 1, kSse | kSse2, 0},
      {"sse2 without sse", 586, 1, kMmx | kSse2, 0x1},
      {"mmx sse sse2", 586, 1, kMmx | kSse | kSse2, 0x7},
      {"bit 31", 586, 1, k31, 0x8},
      {"bit 30 alone", 586, 1, k30, 0},
      {"bits 31 and 30", 586, 1, k31 | k30, 0x18},
      {"all", 586, 1, kMmx | kSse | kSse2 | k31 | k30, 0x1F},
  };
  for (const Case& c : cases) {
    platform::SetProcessorTypeOverride(c.processor_type);
    platform::SetCpuidOverride(0, c.highest_leaf, 0, 0, 0);
    platform::SetCpuidOverride(1, 0, 0, 0, c.edx);
    EXPECT_EQ(FeaturesSeenByANewSurface(), c.expected) << c.name;
  }
  platform::ClearCpuidOverrides();
  platform::SetProcessorTypeOverride(0);
  // The real processor: x86-64 always has MMX, SSE and SSE2.
  EXPECT_EQ(FeaturesSeenByANewSurface() & 0x7, 0x7u);
}

}  // namespace
