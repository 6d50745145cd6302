// The core's exports through a host that loads libkorvex.so by ordinal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "KorvexHost.h"

namespace {

// Lays names over the raw bytes of a PtrArray: an element count first, then the pointer to the
// elements, aligned to 8 on a 64-bit build. The test reads both fields through it, so it must
// change together with that layout.
struct TwoWords {
  int32_t count;
  void** block;
};

TEST(CoreExportsTest, MemoryAndContainersByOrdinal) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  void* block = nullptr;
  ASSERT_EQ(host.Get<decltype(korvex_ord_623)>(623)(40, &block), 1);
  EXPECT_EQ(host.Get<decltype(korvex_ord_628)>(628)(block), 40u);
  ASSERT_EQ(host.Get<decltype(korvex_ord_627)>(627)(80, &block), 1);
  // A resize to 0 reports failure and leaves the 80-byte block with the caller, so 624 still has
  // something to free below.
  EXPECT_EQ(host.Get<decltype(korvex_ord_627)>(627)(0, &block), 0);
  host.Get<decltype(korvex_ord_624)>(624)(&block);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(host.Get<decltype(korvex_ord_628)>(628)(nullptr), 0xFFFFFFFFu);

  alignas(8) unsigned char array[16];
  auto* pa = reinterpret_cast<PtrArray*>(array);
  // 254 builds the array inside the caller's bytes and returns the same address. The storage
  // therefore has to be large enough and aligned for a pointer, and 280 drops the element block at
  // the end.
  ASSERT_EQ(host.Get<decltype(korvex_ord_254)>(254)(pa), pa);
  int a = 1, b = 2;
  EXPECT_EQ(host.Get<decltype(korvex_ord_329)>(329)(pa, &a), 0);
  EXPECT_EQ(host.Get<decltype(korvex_ord_1088)>(1088)(pa, &b), 1);
  // Inserting &a twice at index 1 turns [a, b] into [a, a, a, b], which is why index 3 holds &b
  // and the count is 4. Removing three from index 0 then leaves &b alone.
  EXPECT_EQ(host.Get<decltype(korvex_ord_598)>(598)(pa, 1, &a, 2), 1);
  EXPECT_EQ(host.Get<decltype(korvex_ord_353)>(353)(pa, 3), &b);
  EXPECT_EQ(reinterpret_cast<TwoWords*>(array)->count, 4);
  host.Get<decltype(korvex_ord_402)>(402)(pa, 0, 3);
  EXPECT_EQ(host.Get<decltype(korvex_ord_468)>(468)(pa, 0), &b);
  host.Get<decltype(korvex_ord_280)>(280)(pa);
  EXPECT_EQ(reinterpret_cast<TwoWords*>(array)->block, nullptr);
  EXPECT_EQ(host.Get<decltype(korvex_ord_353)>(353)(nullptr, 0), nullptr);  // null object

  alignas(8) unsigned char list[40];
  auto* sl = reinterpret_cast<SlotList*>(list);
  host.Get<decltype(korvex_ord_255)>(255)(sl);
  EXPECT_EQ(host.Get<decltype(korvex_ord_333)>(333)(sl, &a), 1);
  // 330 puts &b in front of &a but gives it the next free position, 2. Positions name slots and
  // not an order, so the walk goes from 2 to 1.
  EXPECT_EQ(host.Get<decltype(korvex_ord_330)>(330)(sl, &b), 2);
  int32_t position = 2;  // the head
  EXPECT_EQ(host.Get<decltype(korvex_ord_536)>(536)(sl, &position), &b);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(host.Get<decltype(korvex_ord_564)>(564)(sl), 2);
  host.Get<decltype(korvex_ord_686)>(686)(sl);
  EXPECT_EQ(host.Get<decltype(korvex_ord_564)>(564)(sl), 0);
}

TEST(CoreExportsTest, TextsAndPalettesByOrdinal) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  // Length -1 takes the text up to its terminator. The one UTF-16 unit becomes two UTF-8 bytes,
  // and the result goes back through 1036.
  char* ansi = host.Get<decltype(korvex_ord_1048)>(1048)(u"\u00e9", -1);
  EXPECT_STREQ(ansi, "\xC3\xA9");
  host.Get<decltype(korvex_ord_1036)>(1036)(ansi);
  EXPECT_EQ(host.Get<decltype(korvex_ord_1049)>(1049)(nullptr, 0), nullptr);

  // Registration comes before the first palette call and is undone by 135 after the palette has
  // been released.
  host.Get<decltype(korvex_ord_134)>(134)();
  korvex::SharedPalette* p = host.Get<decltype(korvex_ord_129)>(129)();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host.Get<decltype(korvex_ord_133)>(133)(p, 0xFFFFFF), 255);
  EXPECT_EQ(host.Get<decltype(korvex_ord_391)>(391)(p, 0x0000FE), 249);
  host.Get<decltype(korvex_ord_130)>(130)(p);
  EXPECT_EQ(host.Get<decltype(korvex_ord_157)>(157)(nullptr, 3, 0x01000005), 5);
  EXPECT_EQ(host.Get<decltype(korvex_ord_122)>(122)(nullptr), 4);
  // 40 header bytes, 1024 for 256 colours, and two rows of 10 pixels padded to 12 bytes: 40 + 1024
  // + 24 = 1088.
  EXPECT_EQ(host.Get<decltype(korvex_ord_150)>(150)(nullptr, 3, 10, 2, nullptr), 1088u);
  host.Get<decltype(korvex_ord_135)>(135)();
}

TEST(CoreExportsTest, BanksAndFilesByOrdinal) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  alignas(8) unsigned char context[88] = {};  // a context made by hand, banks empty
  auto* ctx = reinterpret_cast<AppContext*>(context);
  alignas(4) unsigned char info[104] = {};
  // The font record follows 12 leading bytes, and its face name sits 28 bytes into it. Five
  // letters and the terminator take 12 bytes in UTF-16.
  memcpy(info + 12 + 28, u"Arial", 12);
  auto* font = reinterpret_cast<FontInfoW*>(info);
  EXPECT_EQ(host.Get<decltype(korvex_ord_1068)>(1068)(ctx, 0x100, font), 1u);
  // The same font again gives the same handle, 1, and raises the reference count to 2 instead of
  // filling another slot.
  EXPECT_EQ(host.Get<decltype(korvex_ord_1068)>(1068)(ctx, 0x100, font), 1u);
  EXPECT_EQ(host.Get<decltype(korvex_ord_10)>(10)(ctx, 5), 2u);  // the shared copy came and went
  // 10 reports 2 while handle 2 looks up as null, so its result is no count of live entries.
  EXPECT_EQ(host.Get<decltype(korvex_ord_9)>(9)(ctx, 5, 2), nullptr);
  const uint32_t* entry = reinterpret_cast<const uint32_t*>(host.Get<decltype(korvex_ord_9)>(9)(ctx, 5, 1));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry[0], 112u);  // header bytes
  EXPECT_EQ(entry[2], 2u);    // references
  EXPECT_EQ(host.Get<decltype(korvex_ord_1068)>(1068)(nullptr, 0, font), 0u);
  host.Get<decltype(korvex_ord_5)>(5)(ctx, 5);
  EXPECT_EQ(host.Get<decltype(korvex_ord_10)>(10)(ctx, 5), 0u);

  char path[] = "/tmp/korvex_exports_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x34\x12", 2), 2);
  close(fd);
  CInputBufFile* file = host.Get<decltype(korvex_ord_637)>(637)();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(host.Get<decltype(korvex_ord_364)>(364)(file, path), 0u);
  uint16_t word = 0;
  EXPECT_EQ(host.Get<decltype(korvex_ord_669)>(669)(reinterpret_cast<CInputFile*>(file), &word), 0u);
  // The bytes 34 12 are read low byte first, giving 0x1234.
  EXPECT_EQ(word, 0x1234);
  host.Get<decltype(korvex_ord_398)>(398)(reinterpret_cast<CInputFile*>(file));
  EXPECT_EQ(host.Get<decltype(korvex_ord_421)>(421)(path), 1);
  unlink(path);
  EXPECT_EQ(host.Get<decltype(korvex_ord_421)>(421)(path), 0);
}

}  // namespace
