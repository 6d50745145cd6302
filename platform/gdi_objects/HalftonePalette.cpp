/*
 * Fills a 256-entry logical palette front to back through one moving pointer, then hands it to
 * CreatePalette, whose result, null included, goes straight to the caller.
 */
#include "platform/gdi_objects/HalftonePalette.h"

#include <vector>

#include "platform/gdi_objects/GdiObjects.h"

namespace platform {

namespace {

constexpr PALETTEENTRY kStaticLow[10] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}};
constexpr PALETTEENTRY kStaticHigh[10] = {
    {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0},
    {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0}, {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0},
    {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}};

}  // namespace

HPALETTE CreateHalftonePalette(HDC) {
  // LOGPALETTE already holds the first entry, so room for 255 more makes 256.
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = kPaletteVersion;
  palette->palNumEntries = 256;
  PALETTEENTRY* e = palette->palPalEntry;
  for (const PALETTEENTRY& c : kStaticLow) *e++ = c;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) *e++ = {BYTE(r * 0x33), BYTE(g * 0x33), BYTE(b * 0x33), 0};
  // Four greys inside each step of the cube's grey ramp.
  for (int step = 0; step < 5; ++step)
    for (int k = 1; k <= 4; ++k) {
      // Multiplying before dividing by 5 keeps the steps even: step 0 gives 10, 20, 30, 40 and
      // step 4 ends at 204 + 40 = 244, so no grey repeats a cube level.
      const BYTE v = BYTE(step * 0x33 + k * 0x33 / 5);
      *e++ = {v, v, v, 0};
    }
  for (const PALETTEENTRY& c : kStaticHigh) *e++ = c;
  return CreatePalette(palette);
}

}  // namespace platform
