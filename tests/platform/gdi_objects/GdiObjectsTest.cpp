/*
 * Creates palettes, fonts, pens and brushes, then reads them back through their handles to check
 * what each object recorded. Reading through a handle of the wrong kind must fail, as must reading
 * a deleted pen. Tests that count objects compare with the count taken at their start, so objects
 * left from elsewhere do not matter.
 */
#include "platform/gdi_objects/GdiObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

TEST(GdiObjectsTest, PalettesKeepTheirEntries) {
  const int before = GdiObjectCount();
  // LOGPALETTE declares room for one entry only, so the block is sized by hand: a 4-byte header
  // and three 4-byte entries.
  alignas(4) unsigned char block[4 + 3 * 4];
  auto* log = reinterpret_cast<LOGPALETTE*>(block);
  log->palVersion = 0x300;
  log->palNumEntries = 3;
  const PALETTEENTRY entries[3] = {{1, 2, 3, 0}, {4, 5, 6, PC_NOCOLLAPSE}, {7, 8, 9, 0}};
  memcpy(log->palPalEntry, entries, sizeof entries);
  HPALETTE p = CreatePalette(log);
  ASSERT_NE(p, nullptr);
  PALETTEENTRY out[4] = {};
  // Four entries are asked for from index 1 of three, so two come back, and out[0] is the
  // palette's entry 1.
  EXPECT_EQ(GetPaletteEntries(p, 1, 4, out), 2u);  // only what the palette has
  EXPECT_EQ(out[0].peFlags, PC_NOCOLLAPSE);
  EXPECT_EQ(out[1].peBlue, 9);
  log->palNumEntries = 0;
  EXPECT_EQ(CreatePalette(log), nullptr);
  EXPECT_EQ(GetObjectW(p, sizeof(LOGFONTW), out), 0);  // not a font
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_FALSE(DeleteObject(p));
  EXPECT_EQ(GdiObjectCount(), before);
}

// A palette holds 1 to 256 entries: 256 are kept, 257 refused.
TEST(GdiObjectsTest, PalettesHoldAtMost256Entries) {
  const int before = GdiObjectCount();
  alignas(4) unsigned char block[4 + 257 * 4] = {};
  auto* log = reinterpret_cast<LOGPALETTE*>(block);
  log->palVersion = 0x300;
  log->palNumEntries = 257;
  EXPECT_EQ(CreatePalette(log), nullptr);
  log->palNumEntries = 256;
  HPALETTE p = CreatePalette(log);
  ASSERT_NE(p, nullptr);
  PALETTEENTRY out[257];
  EXPECT_EQ(GetPaletteEntries(p, 0, 257, out), 256u);
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_EQ(GdiObjectCount(), before);
}

TEST(GdiObjectsTest, FontsRecordTheirFaceWithinItsSize) {
  LOGFONTA a{};
  a.lfHeight = -16;
  a.lfCharSet = 1;
  memset(a.lfFaceName, 'x', sizeof a.lfFaceName);  // no NUL
  // The two UTF-8 bytes of the accented letter become one unit, so 5 bytes give 4 units and the 27
  // left are x: 31 in all, with room for the NUL.
  memcpy(a.lfFaceName, "Caf\xC3\xA9", 5);
  HFONT f = CreateFontIndirectA(&a);
  EXPECT_EQ(LastFontCall(), 'A');
  LOGFONTW w;
  ASSERT_EQ(GetObjectW(f, sizeof w, &w), int(sizeof w));
  EXPECT_EQ(w.lfHeight, -16);
  EXPECT_EQ(w.lfCharSet, 1);
  EXPECT_EQ(std::u16string(w.lfFaceName), u"Caf\u00e9" + std::u16string(27, u'x'));  // 32 bytes give 31 units
  DeleteObject(f);
  memcpy(w.lfFaceName, u"abcdefghijklmnopqrstuvwxyz012345", 64);  // 32 units, no NUL
  f = CreateFontIndirectW(&w);
  EXPECT_EQ(LastFontCall(), 'W');
  LOGFONTW back;
  GetObjectW(f, sizeof back, &back);
  EXPECT_EQ(std::u16string(back.lfFaceName).size(), 31u);
  // A buffer too small for the whole record gets 0, not a partial copy.
  EXPECT_EQ(GetObjectW(f, 10, &back), 0);
  DeleteObject(f);
}

// GetObjectA gives the 60-byte record; a face name that does not fit in 31
// bytes loses whole characters, never half of one.
TEST(GdiObjectsTest, NarrowFontRecordsCutWholeCharacters) {
  LOGFONTW w{};
  w.lfHeight = 12;
  w.lfQuality = 3;
  // The 16 letters need 32 bytes; 15 of them fill 30, and the 31st byte cannot hold half a letter.
  for (int i = 0; i < 16; ++i) w.lfFaceName[i] = u'\u00e9';  // two bytes each in UTF-8
  HFONT f = CreateFontIndirectW(&w);
  LOGFONTA a;
  ASSERT_EQ(GetObjectA(f, sizeof a, &a), 60);
  EXPECT_EQ(a.lfQuality, 3);
  EXPECT_EQ(std::string(a.lfFaceName).size(), 30u);
  EXPECT_EQ(GetObjectA(f, 59, &a), 0);
  DeleteObject(f);
}

TEST(GdiObjectsTest, PensBrushesAndStockObjects) {
  const int before = GdiObjectCount();
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
  PenInfo info;
  ASSERT_TRUE(ReadPen(pen, &info));
  // A pen asked for with width 0 is recorded as 1 pixel wide.
  EXPECT_EQ(info.width, 1);
  EXPECT_TRUE(info.draws);
  BrushInfo brush;
  EXPECT_FALSE(ReadBrush(pen, &brush));
  ASSERT_TRUE(ReadBrush(GetStockObject(NULL_BRUSH), &brush));
  EXPECT_FALSE(brush.draws);
  ASSERT_TRUE(ReadPen(GetStockObject(NULL_PEN), &info));
  EXPECT_FALSE(info.draws);
  EXPECT_EQ(CreatePen(2, 1, 0), nullptr);  // dotted pens are not drawn here
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN)));
  EXPECT_TRUE(ReadPen(GetStockObject(NULL_PEN), &info));  // stock objects stay
  // Only the pen made above adds to the count; the refused pen and the stock objects do not.
  EXPECT_EQ(GdiObjectCount(), before + 1);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(ReadPen(pen, &info));
}

}  // namespace
}  // namespace platform
