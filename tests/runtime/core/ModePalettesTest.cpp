/*
 * Checks the built-in palettes of the display modes, the mapping of colours to indexes, bitmap
 * headers and the mode and depth tables. The 2, 16 and 256-colour tables are shared by the
 * process: SetUserPalette and thread registration write into them, and later lookups read the
 * result. Tests that change a table therefore put its colours back before they end. Palettes with
 * a context are read from that context instead.
 */
#include "runtime/core/ModePalettes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/DisplayMode.h"

namespace korvex {
namespace {
using platform::PALETTEENTRY;

// Fetches the current 256-colour table as a plain vector. Some tests keep it as a copy to restore
// from, so it has to be taken before they change anything.
std::vector<PALETTEENTRY> default_256() {
  std::vector<PALETTEENTRY> entries(256);
  LogPalette256 p{};
  EXPECT_EQ(GetDefaultPalette(reinterpret_cast<platform::LOGPALETTE*>(&p), 3, nullptr), 256);
  memcpy(entries.data(), p.palPalEntry, sizeof p.palPalEntry);
  return entries;
}

// The 32-bit FNV-1a hash; the multiplication is meant to wrap. It lets one number stand for the
// whole 1024-byte table.
uint32_t fnv1a(const void* data, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
  return h;
}

TEST(ModePalettesTest, BuiltInPalettes) {
  const std::vector<PALETTEENTRY> p = default_256();
  // Values come as 0x00BBGGRR, so entry 9, 0xF0CAA6, is red A6, green CA, blue F0.
  auto rgb = [&](int i) { return GetModePaletteEntry(nullptr, 3, i); };
  EXPECT_EQ(rgb(0), 0u);
  EXPECT_EQ(rgb(8), 0xC0DCC0u);
  EXPECT_EQ(rgb(9), 0xF0CAA6u);
  EXPECT_EQ(rgb(10), 0x00A7FFu);
  EXPECT_EQ(rgb(11), 0x0087D7u);
  EXPECT_EQ(rgb(12), 0x076BB3u);
  EXPECT_EQ(rgb(13), 0x074F8Bu);
  // These spare entries are red 8 and not 0, which keeps them apart from the black at index 0.
  for (int i = 240; i < 246; ++i) EXPECT_EQ(rgb(i), 8u);
  EXPECT_EQ(rgb(246), 0xF0FBFFu);
  EXPECT_EQ(rgb(247), 0xA4A0A0u);
  EXPECT_EQ(rgb(255), 0xFFFFFFu);
  // Indexes outside the table give black and are not read.
  EXPECT_EQ(rgb(256), 0u);
  EXPECT_EQ(rgb(-1), 0u);
  // Golden: the whole table, flags cleared as GetDefaultPalette gives them.
  EXPECT_EQ(fnv1a(p.data(), 1024), 1899968598u);
  EXPECT_EQ(rgb(14), 0x00466Bu);   // the first ramp goes on darker
  EXPECT_EQ(rgb(20), 0x0000F0u);   // the red ramp
  EXPECT_EQ(rgb(239), 0x0C0B0Au);  // the last step of the last ramp
  // Flags as stored: PC_NOCOLLAPSE on 10-245 only.
  const platform::LOGPALETTE* raw = GetModePalettePtr(nullptr, 3);
  EXPECT_EQ(raw->palPalEntry[9].peFlags, 0);
  EXPECT_EQ(raw->palPalEntry[10].peFlags, platform::PC_NOCOLLAPSE);
  EXPECT_EQ(raw->palPalEntry[245].peFlags, platform::PC_NOCOLLAPSE);
  EXPECT_EQ(raw->palPalEntry[246].peFlags, 0);
  // The user area repeats no static colour and holds no black.
  for (int i = 10; i < 246; ++i) {
    EXPECT_NE(rgb(i), 0u) << i;
    for (int s : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255})
      EXPECT_NE(rgb(i), rgb(s)) << i;
  }

  // With a null output just the number of entries comes back: 2, 16 or 256 for modes that have a
  // palette, 0 for the others.
  EXPECT_EQ(GetDefaultPalette(nullptr, 1, nullptr), 2);
  EXPECT_EQ(GetDefaultPalette(nullptr, 2, nullptr), 16);
  EXPECT_EQ(GetDefaultPalette(nullptr, 5, nullptr), 16);
  for (int mode : {0, 4, 6, 7, 8, 9}) EXPECT_EQ(GetDefaultPalette(nullptr, mode, nullptr), 0) << mode;
  EXPECT_EQ(GetModePaletteEntry(nullptr, 2, 3), 0x008080u);   // olive
  EXPECT_EQ(GetModePaletteEntry(nullptr, 5, 14), 0xFFFF00u);  // aqua
  EXPECT_EQ(GetModePaletteEntry(nullptr, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(GetModePaletteEntry(nullptr, 1, 2), 0u);
}

TEST(ModePalettesTest, ColourToIndexPerMode) {
  // A high byte of 1 marks an index instead of a colour. Palette modes take it from the low word,
  // and mode 0 does too, as 0x105 shows; modes without a palette answer -1.
  for (int mode : {4, 6, 7, 8}) EXPECT_EQ(ColorToModeIndex(nullptr, mode, 0x01000005), -1);
  EXPECT_EQ(ColorToModeIndex(nullptr, 3, 0x01000005), 5);
  EXPECT_EQ(ColorToModeIndex(nullptr, 0, 0x01000105), 0x105);
  EXPECT_EQ(ColorToModeIndex(nullptr, 0, 0x123456), -1);
  EXPECT_EQ(ColorToModeIndex(nullptr, 2, 0x000080), 1);  // maroon
  // Dark grey has no entry of its own among black and white, so the nearer one, black, is taken.
  EXPECT_EQ(ColorToModeIndex(nullptr, 1, 0x202020), 0);
  EXPECT_EQ(ColorToModeIndex(nullptr, 3, 0x0000FE), 249);  // nearest over the whole palette

  // With red also in the user area, the static entry still wins.
  std::vector<PALETTEENTRY> user = default_256();
  const std::vector<PALETTEENTRY> original = user;
  // Red and grey are now in the user area at lower indexes than their static entries 249 and 248.
  // A plain search from index 0 would return 100 and 101.
  user[100] = {0xFF, 0, 0, 0};
  user[101] = {0x80, 0x80, 0x80, 0};
  platform::HPALETTE h = SetUserPalette(user.data());
  ASSERT_NE(h, nullptr);
  PALETTEENTRY got[256];
  ASSERT_EQ(platform::GetPaletteEntries(h, 0, 256, got), 256u);
  EXPECT_EQ(got[100].peRed, 0xFF);
  // The input had flags 0; the user area is marked again when the colours are stored.
  EXPECT_EQ(got[100].peFlags, platform::PC_NOCOLLAPSE);
  // The palette handle belongs to the caller. The colours stay in the shared table after it is
  // deleted.
  platform::DeleteObject(h);
  EXPECT_EQ(ColorToModeIndex(nullptr, 3, 0x0000FF), 249);
  EXPECT_EQ(ColorToModeIndex(nullptr, 3, 0x808080), 248);
  // Puts the original colours back for later tests. The new handle isn't needed and is deleted at
  // once.
  platform::DeleteObject(SetUserPalette(original.data()));
  EXPECT_EQ(GetModePaletteEntry(nullptr, 3, 100), platform::RGB(original[100].peRed, original[100].peGreen,
                                                                original[100].peBlue));
  platform::DeleteObject(SetUserPalette(nullptr));  // copies nothing
  EXPECT_EQ(default_256()[100].peRed, original[100].peRed);
}

TEST(ModePalettesTest, ContextPaletteAndBlackSubstitute) {
  RegisterPaletteThread();
  LogPalette256 colours{};
  colours.palVersion = 0x300;
  colours.palNumEntries = 256;
  // Red falls as green rises, so their sum is 255 in each entry and the sum of squares is lowest
  // in the middle, at 127 and 128.
  for (int i = 0; i < 256; ++i) colours.palPalEntry[i] = {uint8_t(255 - i), uint8_t(i), 7, 0};
  AppContext context{};
  context.mode_word = 3;
  context.palette = GetSharedPalette(reinterpret_cast<const platform::LOGPALETTE*>(&colours));
  context.black_substitute = context.palette->black_substitute;
  EXPECT_EQ(GetBlackSubstitute(&context), 128);  // 127 and 128 tie: the last
  EXPECT_EQ(GetBlackSubstitute(nullptr), 4);
  EXPECT_EQ(GetModePaletteEntry(&context, 3, 1), platform::RGB(254, 1, 7));
  // Entry 55 is exactly this colour, as 255 - 55 = 200.
  EXPECT_EQ(ColorToModeIndex(&context, 3, platform::RGB(200, 55, 7)), 55);
  uint8_t dib[40 + 1024];
  // The returned size also counts one pixel row padded to 4 bytes, which lies beyond the header
  // and colour table that dib holds.
  ASSERT_EQ(GetModeDIBHeader(&context, 3, 1, 1, dib), 40u + 1024 + 4);
  EXPECT_EQ(dib[40 + 4 * 1 + 2], 254);  // entry 1's red in its RGBQUAD
  EXPECT_EQ(dib[40 + 4 * 1 + 0], 7);
  // The palette is released while the thread is still registered.
  ReleasePalette(context.palette);
  UnregisterPaletteThread();
}

TEST(ModePalettesTest, DibHeaderOfAMode) {
  struct Case {
    int mode, width, height;
    uint32_t size;
    int bits;
  };
  // Sizes are 40 header bytes, 4 per colour and rows padded to 4 bytes. Ten pixels take 12 bytes a
  // row at 8 bits, 32 at 24 bits and 4 at 1 bit. A negative height counts by its absolute value.
  // No palette or depth, a negative width, and a width whose row size overflows give 0.
  const Case cases[] = {
      {3, 10, 2, 40 + 1024 + 24, 8}, {7, 10, 2, 40 + 0 + 64, 24}, {8, 10, 2, 104, 24}, {4, 10, -2, 104, 24},
      {1, 10, 2, 40 + 8 + 8, 1},     {2, 3, 1, 40 + 64 + 4, 4},    {0, 10, 2, 0, 0},    {4, 0x7FFFFFFF, 2, 0, 0},
      {3, -1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height);
    EXPECT_EQ(GetModeDIBHeader(nullptr, c.mode, c.width, c.height, nullptr), c.size);
    if (!c.size) continue;
    std::vector<uint8_t> out(c.size);
    ASSERT_EQ(GetModeDIBHeader(nullptr, c.mode, c.width, c.height, out.data()), c.size);
    platform::BITMAPINFOHEADER h;
    // Copied out because the byte vector is not a header object.
    memcpy(&h, out.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bits);
    // 4u << bits is the colour table, 4 bytes for each of 2^bits colours: 1024 at 8 bits, 8 at 1
    // bit. At 24 bits there is none.
    EXPECT_EQ(h.biSizeImage, c.size - 40 - (c.bits <= 8 ? 4u << c.bits : 0));
  }
  std::vector<uint8_t> out(40 + 64 + 4);
  GetModeDIBHeader(nullptr, 2, 3, 1, out.data());
  EXPECT_EQ(out[40 + 4 * 9 + 2], 0xFF);  // red as an RGBQUAD: blue, green, red
  EXPECT_EQ(out[40 + 4 * 9 + 0], 0);
  // Quads back to entries: red and blue exchanged, flags 0.
  PALETTEENTRY entries[16];
  RgbQuadsToPaletteEntries(entries, reinterpret_cast<const platform::RGBQUAD*>(out.data() + 40), 16);
  EXPECT_EQ(memcmp(entries, GetModePalettePtr(nullptr, 2)->palPalEntry, sizeof entries), 0);
  platform::RGBQUAD quads[3];
  memset(quads, 0x77, sizeof quads);
  GetModeColorTable(nullptr, 1, quads, 3);  // two entries, then black
  // Entry 1 is white and comes from the table; entry 2 lies past the mode's two colours.
  EXPECT_EQ(quads[1].rgbRed, 0xFF);
  EXPECT_EQ(quads[1].rgbReserved, 0);
  EXPECT_EQ(quads[2].rgbBlue, 0);
}

TEST(ModePalettesTest, IdentityPaletteBuilding) {
  std::vector<PALETTEENTRY> in = default_256(), out(256);
  uint8_t remap[256];
  // A palette whose static colours are in place needs no move: the result is 0 and each index maps
  // to itself.
  EXPECT_EQ(BuildIdentityPalette(out.data(), in.data(), remap), 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(remap[i], i);
  EXPECT_EQ(out[50].peFlags, platform::PC_NOCOLLAPSE);

  // Static colours out of place move in; a colour the palette holds twice
  // is remapped to its other copy instead.
  std::swap(in[3], in[120]);    // olive at 120
  in[254] = in[60];             // aqua lost; entry 60 duplicated
  in[200] = {0, 0xFF, 0xFF, 0};  // aqua at 200
  in[70] = {1, 2, 3, 0};        // near black
  EXPECT_EQ(BuildIdentityPalette(out.data(), in.data(), remap), 1);
  // Olive was found at 120, so 3 and 120 change places and pixels using either index must be
  // remapped to the other.
  EXPECT_EQ(remap[3], 120);
  EXPECT_EQ(remap[120], 3);
  // The colour that stood at 254 also exists at 60, so its pixels go there and 254 is free for
  // aqua.
  EXPECT_EQ(remap[254], 60);
  EXPECT_EQ(out[3].peRed, 0x80);
  EXPECT_EQ(out[120].peRed, default_256()[120].peRed);
  EXPECT_EQ(out[254].peGreen, 0xFF);
  EXPECT_EQ(out[254].peFlags, 0);
  // The near-black 1, 2, 3 becomes 8, 0, 0, so black is left to its static entry.
  EXPECT_EQ(out[70].peRed, 8);
  EXPECT_EQ(out[70].peGreen, 0);

  // In place over the same block.
  EXPECT_EQ(BuildIdentityPalette(in.data(), in.data(), nullptr), 1);
  EXPECT_EQ(memcmp(in.data(), out.data(), 1024), 0);
}

TEST(ModePalettesTest, CopyEntriesStaysInsideThePalette) {
  const platform::LOGPALETTE* p16 = GetModePalettePtr(nullptr, 2);
  std::vector<PALETTEENTRY> out(8, PALETTEENTRY{1, 1, 1, 1});
  // Eight entries are asked for from index 12 of 16, so four are copied. The rest keep the 1s they
  // were filled with.
  CopyPaletteEntries(p16, out.data(), 12, 8);
  EXPECT_EQ(out[0].peBlue, 0xFF);   // blue
  EXPECT_EQ(out[3].peGreen, 0xFF);  // white
  EXPECT_EQ(out[4].peRed, 1);       // past entry 15: untouched
  // A negative start or a null palette copies nothing.
  CopyPaletteEntries(p16, out.data(), -1, 8);
  CopyPaletteEntries(nullptr, out.data(), 0, 8);
  EXPECT_EQ(out[4].peRed, 1);
}

TEST(ModePalettesTest, DisplayModeListAndDepthTables) {
  DisplayModeRecord records[6];
  memset(records, 0xAB, sizeof records);
  // Four records are written into room for six. The 0xAB fill shows that the reserved fields are
  // cleared and that the fifth record is not touched.
  EXPECT_EQ(GetDisplayModeList(records, 6), 4);
  EXPECT_EQ(records[1].bits_per_pixel, 16);
  EXPECT_EQ(records[1].colour_depth, 15);
  EXPECT_EQ(records[1].mode, 6);
  EXPECT_EQ(records[1].reserved[4], 0);
  EXPECT_EQ(records[4].mode, int32_t(0xABABABAB));
  // The result is limited by the room given, not by the number of modes.
  EXPECT_EQ(GetDisplayModeList(records, 2), 2);
  EXPECT_EQ(GetDisplayModeList(nullptr, 2), 0);
  EXPECT_EQ(GetDisplayModeList(records, 0), 0);

  // Indexed by mode. Modes 2 and 5 share depth 4, so a depth does not lead back to a single mode.
  const int32_t depths[] = {0, 1, 4, 8, 24, 4, 15, 16, 32};
  for (int mode = 0; mode <= 8; ++mode) EXPECT_EQ(ModeToDepth(mode), depths[mode]);
  EXPECT_EQ(ModeToDepth(9), 0);
  // Picks both edges of most depth ranges: 16 stands alone, while 17 to 24 share mode 4. Depth 0
  // gives mode 3, and depths above 32 or below 0 give mode 0.
  struct { int depth, mode; } rows[] = {{0, 3}, {8, 3}, {9, 6}, {15, 6}, {16, 7}, {17, 4}, {24, 4}, {25, 8}, {32, 8}, {33, 0}, {-1, 0}};
  for (auto r : rows) EXPECT_EQ(DepthToMode(r.depth), r.mode) << r.depth;
}

TEST(ModePalettesTest, RegistrationCapturesTheStaticColoursOfAPaletteScreen) {
  const std::vector<PALETTEENTRY> before = default_256();
  // The screen is set up first, because registration is what reads its system palette.
  platform::SetScreenFormat(640, 480, 8);
  // Red carries the index, so a captured entry shows where it came from. The flags 0x33 must not
  // reach the stored table.
  for (int i = 0; i < 256; ++i) platform::SetSystemPaletteEntry(uint32_t(i), {uint8_t(i), 1, 2, 0x33});
  RegisterPaletteThread();
  EXPECT_EQ(GetModePaletteEntry(nullptr, 3, 9), platform::RGB(9, 1, 2));
  EXPECT_EQ(GetModePaletteEntry(nullptr, 3, 246), platform::RGB(246, 1, 2));
  EXPECT_EQ(GetModePalettePtr(nullptr, 3)->palPalEntry[246].peFlags, 0);
  EXPECT_EQ(GetModePaletteEntry(nullptr, 3, 10), 0x00A7FFu);  // user area untouched
  // The thread's default palette was made with the captured colours and not the built-in ones.
  SharedPalette* first = GetThreadDefaultPalette();
  EXPECT_EQ(first->palette.palPalEntry[9].peRed, 9);
  ReleasePalette(first);
  UnregisterPaletteThread();

  // At 4 bits a pixel the capture goes to the 16-colour table, read here through mode 2.
  platform::SetScreenFormat(640, 480, 4);
  RegisterPaletteThread();
  EXPECT_EQ(GetModePaletteEntry(nullptr, 2, 15), platform::RGB(15, 1, 2));
  UnregisterPaletteThread();

  // Restore the built-in colours for the tests that follow in this process.
  for (int i = 0; i < 256; ++i)
    platform::SetSystemPaletteEntry(uint32_t(i), before[size_t(i)]);
  platform::SetScreenFormat(640, 480, 8);
  // Registering again with the saved colours on screen copies them back over the static entries.
  RegisterPaletteThread();
  UnregisterPaletteThread();
  platform::SetScreenFormat(640, 480, 4);
  for (int i = 0; i < 16; ++i) platform::SetSystemPaletteEntry(uint32_t(i), GetModePalettePtr(nullptr, 2)->palPalEntry[i]);
  platform::ResetDisplay();
  EXPECT_EQ(memcmp(default_256().data(), before.data(), 1024), 0);
}

}  // namespace
}  // namespace korvex
