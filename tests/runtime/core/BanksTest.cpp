/*
 * Checks the numbered, reference-counted entry tables of an application context: how numbers are
 * handed out and reused, how tables grow, how duplicates are found, and what is freed along with a
 * table. The font tests go one layer up, converting font records between their 16-bit, ANSI and
 * wide forms and storing them as entries. All tests share a fixture that holds a bare context and
 * compares the block counts before and after, so a test that leaks fails by itself.
 */
#include "runtime/core/Banks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/Heap.h"
#include "platform/global_blocks/GlobalBlocks.h"
#include "runtime/core/FontBank.h"
#include "runtime/core/HeapSeam.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"

namespace korvex {
namespace {

// Contexts are made by hand until the context services exist.
class BanksTest : public ::testing::Test {
 protected:
  // The heap hooks are reset before counting, so a failure set by an earlier test can't reach this
  // one.
  void SetUp() override {
    platform::ResetHeapHooks();
    globals_ = platform::GlobalBlockCount();
    heap_blocks_ = platform::HeapBlockCount(heap::handle());
  }
  void TearDown() override {
    // Freeing table 0 takes tables 2, 3 and 4 with it, so they need no call of their own.
    for (int t : {0, 1, 5}) FreeBank(&context_, t);
    EXPECT_EQ(platform::GlobalBlockCount(), globals_);
    EXPECT_EQ(platform::HeapBlockCount(heap::handle()), heap_blocks_);
    platform::ResetHeapHooks();
  }
  // Adds a 16-byte header followed by one data word and returns the new number, or 0 on failure.
  // The checksum is filled in by hand because FindBankEntry relies on it; different words make
  // different entries.
  int32_t add(int32_t table, uint32_t data_word) {
    struct {
      BankEntry head;
      uint32_t data;
    } e{{16, 4, 1, ComputeChecksum16(&data_word, 4)}, data_word};
    return AddBankEntry(&context_, table, 16, 4, 0, &e);
  }
  AppContext context_{};
  int globals_ = 0;
  size_t heap_blocks_ = 0;
};

TEST_F(BanksTest, NumbersTablesAndCounts) {
  EXPECT_EQ(GetBankCount(&context_, 0), 0u);
  // Numbers start at 1, which leaves 0 free to mean failure. The first add also creates the table,
  // with room for 256.
  EXPECT_EQ(AddBankEntry(&context_, 0, 16, 8, kBankZeroFill, nullptr), 1);
  EXPECT_EQ(context_.banks[0]->capacity, 256u);
  BankEntry* first = GetBankEntry(&context_, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->header_bytes, 16u);
  EXPECT_EQ(first->data_bytes, 8u);
  EXPECT_EQ(first->refs, 1u);
  EXPECT_EQ(MemSize(first), 32u);  // 24 rounded to 8, plus 8
  for (int32_t n = 2; n <= 256; ++n) ASSERT_EQ(add(0, uint32_t(n)), n);
  // One entry more than the table holds, so it grows to 512; the next lines check that older
  // entries came through.
  EXPECT_EQ(add(0, 257), 257);
  EXPECT_EQ(context_.banks[0]->capacity, 512u);
  EXPECT_EQ(GetBankEntry(&context_, 0, 200)->refs, 1u);

  // A freed number is the next one handed out; the count stays.
  EXPECT_EQ(UnlockBankEntry(&context_, 0, 2), 0);
  EXPECT_EQ(GetBankEntry(&context_, 0, 2), nullptr);
  EXPECT_EQ(UnlockBankEntry(&context_, 0, 2), 0);  // empty slot within the count
  EXPECT_EQ(add(0, 2), 2);
  EXPECT_EQ(GetBankCount(&context_, 0), 257u);
  // Lock and unlock return the new count. From unlock, 0 means the slot is now empty and -1 that
  // there is no such slot.
  EXPECT_EQ(LockBankEntry(&context_, 0, 3), 2);
  EXPECT_EQ(UnlockBankEntry(&context_, 0, 3), 1);

  // In order: a number past the count of 257, zero, a negative number, tables above and below the
  // valid range, and a table not yet created.
  struct { int32_t table, number, unlock, lock; } bad[] = {
      {0, 258, -1, 0}, {0, 0, -1, 0}, {0, -3, -1, 0}, {6, 1, -1, 0}, {-1, 1, -1, 0}, {1, 1, -1, 0}};
  for (auto b : bad) {
    SCOPED_TRACE(testing::Message() << b.table << "/" << b.number);
    EXPECT_EQ(UnlockBankEntry(&context_, b.table, b.number), b.unlock);
    EXPECT_EQ(LockBankEntry(&context_, b.table, b.number), b.lock);
    EXPECT_EQ(GetBankEntry(&context_, b.table, b.number), nullptr);
  }
  EXPECT_EQ(UnlockBankEntry(nullptr, 0, 1), -1);
  EXPECT_EQ(AddBankEntry(nullptr, 0, 16, 0, 0, nullptr), 0);
  EXPECT_EQ(AddBankEntry(&context_, 6, 16, 0, 0, nullptr), 0);
  // Headers below the four words and sizes past 32 bits are refused.
  EXPECT_EQ(AddBankEntry(&context_, 1, 12, 0, 0, nullptr), 0);
  // 16 + 0xFFFFFFF0 is 0x100000000, which would wrap to 0 in 32 bits.
  EXPECT_EQ(AddBankEntry(&context_, 1, 16, 0xFFFFFFF0u, 0, nullptr), 0);
  EXPECT_EQ(SetBankEntry(&context_, 1, 3, 16, 0xFFFFFFF0u, 0, nullptr), 0);
  // A failed allocation fails the add.
  platform::SetHeapFailure(1, UINT32_MAX);
  // Table 1 doesn't exist yet, so this add can't get by on memory it already has.
  EXPECT_EQ(add(1, 9), 0);
  platform::ResetHeapHooks();
}

TEST_F(BanksTest, SetAtANumber) {
  EXPECT_EQ(SetBankEntry(&context_, 1, 0, 16, 0, 0, nullptr), 0);
  // Setting a number in a missing table creates it just large enough, 600 slots, and the count
  // jumps to 600 although the slots below are empty.
  EXPECT_EQ(SetBankEntry(&context_, 1, 600, 16, 4, kBankZeroFill, nullptr), 600);
  EXPECT_EQ(context_.banks[1]->capacity, 600u);
  EXPECT_EQ(GetBankCount(&context_, 1), 600u);
  EXPECT_EQ(GetBankEntry(&context_, 1, 600)->refs, 0u);  // replaced nothing
  // Add takes the lowest empty slot, not the one after the count.
  EXPECT_EQ(add(1, 1), 1);
  // Replacing keeps the reference count; an entry at 0 goes with its first unlock.
  EXPECT_EQ(LockBankEntry(&context_, 1, 1), 2);
  // Header and data sizes both change here, so the entry is replaced as a whole while its two
  // references stay valid.
  EXPECT_EQ(SetBankEntry(&context_, 1, 1, 20, 0, 0, nullptr), 1);
  EXPECT_EQ(GetBankEntry(&context_, 1, 1)->refs, 2u);
  EXPECT_EQ(GetBankEntry(&context_, 1, 1)->header_bytes, 20u);
  // The count is already 0, yet unlocking gives 0 and empties the slot; it doesn't go negative.
  EXPECT_EQ(UnlockBankEntry(&context_, 1, 600), 0);
  EXPECT_EQ(GetBankEntry(&context_, 1, 600), nullptr);
  // Past the capacity of 600 the table grows in steps of 256: 700 rounds up to 768.
  EXPECT_EQ(SetBankEntry(&context_, 1, 700, 16, 0, 0, nullptr), 700);
  EXPECT_EQ(context_.banks[1]->capacity, 768u);
  EXPECT_EQ(GetBankEntry(&context_, 1, 1)->refs, 2u);  // moved with the table
}

TEST_F(BanksTest, ChecksumAndDuplicates) {
  // Fixed results for three inputs of different length, so any change to the algorithm shows up
  // here.
  EXPECT_EQ(ComputeChecksum16("abc", 3), 0x556u);
  const std::vector<uint8_t> ff(20, 0xFF);
  EXPECT_EQ(ComputeChecksum16(ff.data(), 20), 0x1DD2u);
  std::vector<uint8_t> ramp(200);
  for (int i = 0; i < 200; ++i) ramp[size_t(i)] = uint8_t(i);
  EXPECT_EQ(ComputeChecksum16(ramp.data(), 200), 0x36u);

  const int32_t a = add(0, 0x11223344), b = add(0, 0x55667788), c = add(0, 0x11223344);
  // The entry searched for never matches itself: c finds its twin a, and a finds c.
  EXPECT_EQ(FindBankEntry(&context_, 0, GetBankEntry(&context_, 0, c)), a);
  EXPECT_EQ(FindBankEntry(&context_, 0, GetBankEntry(&context_, 0, a)), c);
  EXPECT_EQ(FindBankEntry(&context_, 0, GetBankEntry(&context_, 0, b)), 0);
  // Equal checksums and sizes but different bytes: no match.
  BankEntry* e = GetBankEntry(&context_, 0, c);
  // The data starts right after the header. The stored checksum is left as it was, so only the
  // byte comparison can tell the two apart.
  reinterpret_cast<uint8_t*>(e + 1)[3] ^= 1;
  EXPECT_EQ(FindBankEntry(&context_, 0, e), 0);
  EXPECT_EQ(FindBankEntry(&context_, 3, e), 0);  // no such table
}

// Stands for the surface layer's release: counts what it is handed.
std::vector<void*> released;
// Only stores the pointer, so the test can pass any address as a surface.
void CountRelease(void* surface) { released.push_back(surface); }

TEST_F(BanksTest, FreeingTheImageTableFreesItsMasksAndCachedSurfaces) {
  SetCachedSurfaceRelease(CountRelease);
  released.clear();
  int surfaces[2];
  add(0, 1);
  add(0, 2);
  for (int32_t t : {2, 3}) EXPECT_EQ(SetBankEntry(&context_, t, 2, 16, 8, kBankZeroFill, nullptr), 2);
  for (int32_t n : {1, 2}) {
    // 24 bytes are the 16-byte header plus one 8-byte pointer, which the memcpy below places right
    // after the header.
    ASSERT_EQ(SetBankEntry(&context_, 4, n, 24, 0, kBankZeroFill, nullptr), n);
    void* surface = &surfaces[n - 1];
    memcpy(GetBankEntry(&context_, 4, n) + 1, &surface, sizeof surface);
  }
  // The pointer stays null, and the release function must not be called for it.
  ASSERT_EQ(SetBankEntry(&context_, 4, 3, 24, 0, kBankZeroFill, nullptr), 3);  // no surface
  EXPECT_EQ(SetBankScopeFlag(&context_, 4), 0);
  EXPECT_EQ(context_.banks[4]->flags, 1u);
  const int32_t scope = GetMemoryScopeCount();
  // Undoes the set above: the flag is cleared and the scope count drops by one again.
  EXPECT_EQ(ClearBankScopeFlag(&context_, 4), 0);
  EXPECT_EQ(context_.banks[4]->flags, 0u);
  EXPECT_EQ(GetMemoryScopeCount(), scope - 1);
  // Tables outside 0-5 are not touched; the scope still moves.
  EXPECT_EQ(SetBankScopeFlag(&context_, 9), 0);
  EXPECT_EQ(SetBankScopeFlag(&context_, -1), 0);
  // The count stood at scope - 1 after the clear, and two sets raise it to scope + 1. The two
  // clears below bring it back down.
  EXPECT_EQ(GetMemoryScopeCount(), scope + 1);
  ClearBankScopeFlag(&context_, 9);
  ClearBankScopeFlag(&context_, -1);

  const uint32_t compactions = platform::HeapCompactCalls();
  FreeBank(&context_, 0);
  // Surfaces are released in the order of their numbers, each once.
  EXPECT_EQ(released, (std::vector<void*>{&surfaces[0], &surfaces[1]}));
  for (int t : {0, 2, 3, 4}) EXPECT_EQ(context_.banks[t], nullptr);
  EXPECT_GT(platform::HeapCompactCalls(), compactions);
  FreeBank(&context_, 0);  // nothing left: only compacts
  FreeBank(&context_, 7);
  FreeBank(nullptr, 0);
}

TEST_F(BanksTest, FontsThroughTheThreeRecords) {
  // Golden bytes of a 16-bit record and the ANSI record it gives.
  const uint8_t record16[50] = {0xF4, 0xFF, 0x05, 0x00, 0x84, 0x03, 0x00, 0x00, 0xBC, 0x02,  // -12, 5, 900, 0, 700
                                1, 0, 1, 0, 3, 2, 1, 0x22, 'A', 'r', 'i', 'a', 'l', 0};
  LogFont16 f16;
  memcpy(&f16, record16, 50);
  LogFontA a;
  // The filler makes any byte the conversion leaves unwritten show up in the comparison.
  memset(&a, 0xCC, sizeof a);
  LogFont16ToAnsi(&a, &f16);
  // The 16-bit numbers widen to 32 bits with their sign: F4 FF becomes F4 FF FF FF, still -12. The
  // single bytes and the name are unchanged, and the rest of the name is zero.
  uint8_t expected_a[60] = {0xF4, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0x84, 0x03, 0, 0, 0, 0, 0, 0, 0xBC, 0x02, 0, 0,
                            1, 0, 1, 0, 3, 2, 1, 0x22, 'A', 'r', 'i', 'a', 'l'};
  EXPECT_EQ(memcmp(&a, expected_a, 60), 0);
  LogFont16 back;
  memset(&back, 0xCC, sizeof back);
  LogFontAnsiTo16(&back, &a);
  EXPECT_EQ(memcmp(&back, record16, 50), 0);
  LogFontW w;
  LogFont16ToWide(&w, &f16);
  EXPECT_EQ(w.lfHeight, -12);
  EXPECT_EQ(std::u16string(w.lfFaceName), u"Arial");
  EXPECT_EQ(memcmp(&w.lfItalic, record16 + 10, 8), 0);
  // A name that fills its field has no terminator, so the conversion has to cut it to 31
  // characters and add one.
  memcpy(w.lfFaceName, u"Caf\u00e9 Sans Serif Condensed Extra Bold", 64);  // 32 units, no NUL
  LogFontWideTo16(&back, &w);
  EXPECT_EQ(back.face_name[31], 0);
  EXPECT_EQ(strlen(back.face_name), 31u);

  // The bank: the same font twice with reuse shares one number.
  FontInfoA info{};
  info.font = a;
  const uint32_t first = AddFontA(&context_, kReuseFont, &info);
  EXPECT_EQ(first, 1u);
  // A match returns the existing number and takes one more reference on it, so each such add needs
  // its own release.
  EXPECT_EQ(AddFontA(&context_, kReuseFont, &info), 1u);
  EXPECT_EQ(GetBankEntry(&context_, kBankFonts, 1)->refs, 2u);
  EXPECT_EQ(AddFontA(&context_, 0, &info), 2u);  // without the flag: a new number
  FontInfoW wide;
  // The filler shows that a failed lookup leaves the output untouched.
  memset(&wide, 0xAB, sizeof wide);
  EXPECT_EQ(GetFontInfoW(&context_, 0, &wide), 0);
  EXPECT_EQ(wide.refs, 0xABABABABu);
  ASSERT_EQ(GetFontInfoW(&context_, 1, &wide), 1);
  EXPECT_EQ(wide.refs, 2u);
  EXPECT_EQ(wide.data_bytes, 0u);
  EXPECT_EQ(std::u16string(wide.font.lfFaceName), u"Arial");
  // The checksum covers the reserved word and the ANSI form.
  uint8_t summed[64] = {};
  // The first 4 bytes stay zero for the reserved word; the 60-byte ANSI record follows.
  memcpy(summed + 4, &a, 60);
  EXPECT_EQ(wide.checksum, ComputeChecksum16(summed, 64));
  FontInfoA ansi;
  ASSERT_EQ(GetFontInfoA(&context_, 1, &ansi), 1);
  EXPECT_EQ(memcmp(&ansi.font, expected_a, 60), 0);
  // 16 bytes of header, 4 for the reserved word and 92 for the wide font record make 112.
  EXPECT_EQ(GetBankEntry(&context_, kBankFonts, 1)->header_bytes, 112u);

  // The caller owns the font made from an entry and must delete it; the entry itself stays in the
  // bank.
  platform::HFONT font = CreateBankFont(&context_, 1);
  ASSERT_NE(font, nullptr);
  LogFontW made;
  ASSERT_EQ(platform::GetObjectW(font, sizeof made, &made), int(sizeof made));
  EXPECT_EQ(made.lfWeight, 700);
  platform::DeleteObject(font);
  // Only numbers 1 and 2 exist, so 0 and 9 give no font.
  EXPECT_EQ(CreateBankFont(&context_, 0), nullptr);
  EXPECT_EQ(CreateBankFont(&context_, 9), nullptr);
  font = CreateFontFromLogFont16(&f16);
  ASSERT_NE(font, nullptr);
  platform::DeleteObject(font);

  // The reuse above left two references, so one release keeps the font and the lock brings it back
  // to 2.
  EXPECT_EQ(ReleaseFont(&context_, 1), 1);
  EXPECT_EQ(LockFont(&context_, 1), 2);
  EXPECT_EQ(AddFontW(nullptr, 0, &wide), 0u);
}

TEST_F(BanksTest, AFontNumberPast16BitsIsNotAdded) {
  // Bare 16-byte headers are enough to use up every nonzero 16-bit number.
  for (int32_t n = 1; n <= 0xFFFF; ++n) ASSERT_EQ(SetBankEntry(&context_, kBankFonts, n, 16, 0, 0, nullptr), n);
  FontInfoW info{};
  // The next number would be 0x10000, so the add fails, and the count below shows that no slot was
  // taken.
  EXPECT_EQ(AddFontW(&context_, 0, &info), 0u);
  EXPECT_EQ(GetBankCount(&context_, kBankFonts), 0xFFFFu);
  // Entries placed by SetBankEntry in empty slots have a count of 0, so a single unlock frees
  // them.
  EXPECT_EQ(UnlockBankEntry(&context_, kBankFonts, 7), 0);  // frees number 7
  // The limit is on the number, not on the adds: a freed number that fits is used again.
  EXPECT_EQ(AddFontW(&context_, 0, &info), 7u);
}

}  // namespace
}  // namespace korvex
