/*
 * Checks palettes that are shared by colour content and counted by reference, with a separate set
 * for each registered thread. A thread registers, obtains palettes, looks up nearest colours
 * directly or through a table indexed by a colour key, and gives back each reference with
 * ReleasePalette. Other tests cover the GDI handle, the remapping that puts static colours in
 * their places, and palettes that outlive their thread's registration. A standalone palette has
 * its table filled on creation, which lets several threads read it.
 */
#include "runtime/core/SharedPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <latch>
#include <thread>

#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/NearestColor.h"

namespace korvex {
namespace {
using platform::PALETTEENTRY;

// The same seed gives the same colours, which is how the tests ask for an equal palette again. All
// 256 entries are filled even when count is smaller, so reading past the declared count would
// bring in visible random colours. Entry 0 is forced to black.
LogPalette256 random_palette(uint32_t seed, int count = 256) {
  std::mt19937 rng(seed);
  LogPalette256 p{};
  p.palVersion = 0x300;
  p.palNumEntries = uint16_t(count);
  for (int i = 0; i < 256; ++i)
    p.palPalEntry[i] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  p.palPalEntry[0] = {0, 0, 0, 0};
  return p;
}

// The cast relies on LogPalette256 starting with the same header and entry layout as LOGPALETTE.
const platform::LOGPALETTE* L(const LogPalette256& p) { return reinterpret_cast<const platform::LOGPALETTE*>(&p); }

// Until thread attach exists, each test registers its threads itself.
class SharedPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPaletteThread(); }
  void TearDown() override { UnregisterPaletteThread(); }
};

TEST_F(SharedPaletteTest, EqualColoursShareOnePaletteWithinAThread) {
  EXPECT_EQ(ThreadPaletteCount(), 1);  // the default palette
  LogPalette256 a = random_palette(1);
  SharedPalette* first = GetSharedPalette(L(a));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->refs, 1);
  // Flags and black against (8, 0, 0) make no difference.
  a.palPalEntry[30] = {0, 0, 0, 0};
  // A black entry other than entry 0 is stored as (8, 0, 0). This palette therefore equals the
  // next one, which has that dark red at entry 30 and flags that are dropped.
  SharedPalette* with_black = GetSharedPalette(L(a));
  a.palPalEntry[30] = {8, 0, 0, 0x44};
  SharedPalette* with_dark_red = GetSharedPalette(L(a));
  EXPECT_NE(with_black, first);
  EXPECT_EQ(with_dark_red, with_black);
  EXPECT_EQ(with_black->refs, 2);
  EXPECT_EQ(with_black->palette.palPalEntry[30].peRed, 8);
  EXPECT_EQ(with_black->palette.palPalEntry[30].peFlags, 0);
  // The default palette, first, and the one shared by the black and dark red requests.
  EXPECT_EQ(ThreadPaletteCount(), 3);

  SharedPalette* again = GetSharedPalette(L(random_palette(1)));
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->refs, 2);
  // Each palette was obtained twice, so each is released twice.
  for (SharedPalette* p : {first, first, with_black, with_black}) ReleasePalette(p);
  EXPECT_EQ(ThreadPaletteCount(), 1);

  SharedPalette* thread_default = GetThreadDefaultPalette();
  ASSERT_NE(thread_default, nullptr);
  // One reference existed before this call, so releasing ours leaves the default palette alive.
  EXPECT_EQ(thread_default->refs, 2);
  // 40 bytes are the last ten entries of four bytes each, flags included.
  EXPECT_EQ(memcmp(&thread_default->palette.palPalEntry[246], GetModePalettePtr(nullptr, 3)->palPalEntry + 246, 40), 0);
  ReleasePalette(thread_default);
}

TEST_F(SharedPaletteTest, OnlyTheDeclaredEntriesAreRead) {
  // A 16-entry record in a block of 16 entries only: the rest is black.
  LogPalette256 full = random_palette(2, 16);
  // The block is exactly as long as the declared entries, 68 bytes, so a read of entry 16 would
  // leave the allocation.
  void* block = malloc(4 + 16 * sizeof(PALETTEENTRY));
  memcpy(block, &full, 4 + 16 * sizeof(PALETTEENTRY));
  SharedPalette* p = GetSharedPalette(static_cast<const platform::LOGPALETTE*>(block));
  // Freed before the checks, because the palette must hold its own copy of the colours.
  free(block);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->palette.palNumEntries, 256);
  // Three bytes leave out the flags, which the shared palette does not keep.
  EXPECT_EQ(memcmp(&p->palette.palPalEntry[1], &full.palPalEntry[1], 3), 0);
  for (int i = 16; i < 256; ++i) {
    const PALETTEENTRY& e = p->palette.palPalEntry[i];
    EXPECT_EQ(e.peRed * 65536 + e.peGreen * 256 + e.peBlue, 8 * 65536) << i;
  }
  ReleasePalette(p);
}

TEST_F(SharedPaletteTest, LookupsAndTheirCache) {
  LogPalette256 a = random_palette(3);
  a.palPalEntry[17] = {0x11, 0x22, 0x33, 0};
  a.palPalEntry[40] = {0x11, 0x22, 0x33, 0};  // the same colour again
  a.palPalEntry[41] = {1, 1, 1, 0};          // nearest to black
  SharedPalette* p = GetSharedPalette(L(a));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->black_substitute, 41);
  // Red is in the low byte and blue in the third, so this is the colour of entries 17 and 40.
  const uint32_t c17 = 0x332211;
  // (colour & 0xFF) is 0x11 = 17: answered without searching.
  EXPECT_EQ(GetNearestPaletteIndex(p, c17), 17);
  EXPECT_EQ(GetNearestPaletteIndex(p, 0), 0);
  EXPECT_EQ(GetNearestPaletteIndex(p, 0x01000000), 0);
  // None of the lookups so far needed the table, so it has not been allocated.
  EXPECT_EQ(p->inverse, nullptr);

  // The cached lookup builds the table; seeding keeps the later of two equal keys.
  const uint32_t c17_other = 0x332210;  // same key, low byte 0x10
  // The low byte now points at entry 16, which does not match, so the table answers. Entries 17
  // and 40 share this key, and seeding in index order leaves 40.
  EXPECT_EQ(GetNearestIndexCached(p, c17_other), 40);
  ASSERT_NE(p->inverse, nullptr);
  // A miss is searched once and then cached.
  const uint32_t colour = 0x7F7F7F;
  const int32_t expected = NearestColorIndexPlain(p->palette.palPalEntry, 256, colour);
  const uint32_t key = PaletteKey(colour);
  // 0 marks a key that has no answer yet. The check is conditional because a palette entry with
  // the same key would already have seeded the slot.
  if (p->inverse[key] == 0) {
    EXPECT_EQ(GetNearestPaletteIndex(p, colour), expected);
    EXPECT_EQ(p->inverse[key], expected);
  }
  // The cache answers by key, whatever it holds.
  p->inverse[key] = 99;
  EXPECT_EQ(GetNearestIndexCached(p, colour), 99);

  // Counted before the handle exists, so that the final release can be seen to delete it.
  const int objects = platform::GdiObjectCount();
  platform::HPALETTE h = GetPaletteHandle(p);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetPaletteHandle(p), h);
  PALETTEENTRY got[256];
  ASSERT_EQ(platform::GetPaletteEntries(h, 0, 256, got), 256u);
  // Entries 0 to 9 and 246 to 255 are the places of the static system colours; those from 10 to
  // 245 are marked so that GDI does not merge them with existing colours.
  EXPECT_EQ(got[9].peFlags, 0);
  EXPECT_EQ(got[10].peFlags, platform::PC_NOCOLLAPSE);
  EXPECT_EQ(got[245].peFlags, platform::PC_NOCOLLAPSE);
  EXPECT_EQ(got[246].peFlags, 0);
  // The last release frees the table and deletes the handle.
  ReleasePalette(p);
  EXPECT_EQ(platform::GdiObjectCount(), objects);
}

TEST_F(SharedPaletteTest, IdentityPaletteOfAPaletteWithItsStaticColoursInPlace) {
  SharedPalette* base = GetThreadDefaultPalette();
  ASSERT_NE(base, nullptr);
  uint8_t remap[256];
  // The static colours are already in place, so the same object comes back with one more reference
  // and remap leaves each index as it is.
  SharedPalette* same = GetIdentitySharedPalette(base, remap);
  EXPECT_EQ(same, base);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(remap[i], i);

  LogPalette256 moved = base->palette;
  std::swap(moved.palPalEntry[255], moved.palPalEntry[100]);  // white at 100
  SharedPalette* other = GetSharedPalette(L(moved));
  // Putting white back at 255 gives the colours of base again, so sharing finds base itself, and
  // remap exchanges 100 and 255.
  SharedPalette* identity = GetIdentitySharedPalette(other, remap);
  EXPECT_EQ(identity, base);
  EXPECT_EQ(remap[255], 100);
  EXPECT_EQ(remap[100], 255);
  for (SharedPalette* p : {base, same, other, identity}) ReleasePalette(p);
}

TEST(SharedPaletteThreads, EachThreadHasItsOwnPalettes) {
  const LogPalette256 colours = random_palette(4);
  SharedPalette* seen[2] = {};
  // Without this wait one thread could free its palette before the other creates one, and a reused
  // address would make the two pointers equal.
  std::latch both_hold_one(2);
  auto work = [&](int slot) {
    RegisterPaletteThread();
    seen[slot] = GetSharedPalette(L(colours));
    both_hold_one.arrive_and_wait();  // both alive: distinct objects
    for (int k = 0; k < 200; ++k) {
      // Seven seeds in turn, each palette released before the next is requested, so creation and
      // freeing repeat on both threads at once.
      SharedPalette* again = GetSharedPalette(L(random_palette(uint32_t(100 + k % 7))));
      EXPECT_EQ(GetNearestIndexCached(again, 0x123456), GetNearestIndexCached(again, 0x123456));
      ReleasePalette(again);
    }
    // The default palette and the one in seen[slot].
    EXPECT_EQ(ThreadPaletteCount(), 2);
    ReleasePalette(seen[slot]);
    UnregisterPaletteThread();
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_NE(seen[0], seen[1]);
  // Unregistered threads own nothing any more.
  EXPECT_EQ(GetSharedPalette(L(colours)), nullptr);
}

TEST(SharedPaletteThreads, APaletteHeldAfterUnregistrationStaysValidUntilReleased) {
  SharedPalette* held = nullptr;
  std::thread t([&] {
    RegisterPaletteThread();
    RegisterPaletteThread();  // registrations count
    // The thread ends without releasing this reference; it passes to the main thread through held.
    held = GetSharedPalette(L(random_palette(5)));
    UnregisterPaletteThread();
    // One registration is left, so the default palette and held are still counted.
    EXPECT_EQ(ThreadPaletteCount(), 2);
    UnregisterPaletteThread();
  });
  t.join();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->refs, 1);
  EXPECT_EQ(GetNearestIndexCached(held, 0xFFFFFF), GetNearestPaletteIndex(held, 0xFFFFFF));
  ReleasePalette(held);  // frees it (the sanitizer build checks nothing is used after)
}

TEST(SharedPaletteThreads, StandalonePaletteIsCompleteAndServesEveryThread) {
  LogPalette256 grey{};
  grey.palVersion = 0x300;
  grey.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) grey.palPalEntry[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  SharedPalette* p = CreateStandalonePalette(L(grey));
  ASSERT_NE(p, nullptr);
  // Every non-zero key has an answer before a reader starts, so lookups have no gaps to fill while
  // threads share the table.
  for (uint32_t key = 1; key < kInverseTableBytes; ++key) ASSERT_NE(p->inverse[key], 0) << key;
  auto reader = [p] {
    std::mt19937 rng(9);
    for (int k = 0; k < 20000; ++k) {
      const uint32_t colour = rng() & 0xFFFFFF;
      const int32_t index = GetNearestPaletteIndex(p, colour);
      ASSERT_EQ(index == 0, colour == 0);
    }
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
  // The low byte 0x80 leads straight to entry 128, which is an exact match in this grey ramp.
  EXPECT_EQ(GetNearestPaletteIndex(p, 0x808080), 0x80);
  ReleasePalette(p);
}

}  // namespace
}  // namespace korvex
