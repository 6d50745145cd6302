#include "platform/gdi_objects/GdiObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

TEST(GdiObjectsTest, PalettesKeepTheirEntries) {
  const int before = GdiObjectCount();
  alignas(4) unsigned char block[4 + 3 * 4];
  auto* log = reinterpret_cast<LOGPALETTE*>(block);
  log->palVersion = 0x300;
  log->palNumEntries = 3;
  const PALETTEENTRY entries[3] = {{1, 2, 3, 0}, {4, 5, 6, PC_NOCOLLAPSE}, {7, 8, 9, 0}};
  memcpy(log->palPalEntry, entries, sizeof entries);
  HPALETTE p = CreatePalette(log);
  ASSERT_NE(p, nullptr);
  PALETTEENTRY out[4] = {};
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

TEST(GdiObjectsTest, FontsRecordTheirFaceWithinItsSize) {
  LOGFONTA a{};
  a.lfHeight = -16;
  a.lfCharSet = 1;
  memset(a.lfFaceName, 'x', sizeof a.lfFaceName);  // no NUL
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
  EXPECT_EQ(GetObjectW(f, 10, &back), 0);
  DeleteObject(f);
}

}  // namespace
}  // namespace platform
