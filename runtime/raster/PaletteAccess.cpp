/*
 * Wraps the shared palette class in free functions, so surfaces and the 8-bit routines need not
 * know its layout. Each function that takes a pointer accepts null and answers with a neutral
 * value: no entries, index 0 or a null result. Palettes made here from entries or from the default
 * come out of the shared lookup and are given back with Release, while the grey one stands outside
 * that counting.
 */
#include "runtime/raster/PaletteAccess.h"

#include "runtime/core/ModePalettes.h"
#include "runtime/core/NearestColor.h"
#include "runtime/core/SharedPalette.h"

namespace palette_access {
namespace {

constexpr int32_t kPaletteMode256 = 3;  // the 256-colour display mode

}  // namespace

void AddRef(korvex::SharedPalette* palette) {
  if (palette) korvex::AddRefPalette(palette);
}

void Release(korvex::SharedPalette* palette) {
  if (palette) korvex::ReleasePalette(palette);
}

int32_t EntryCount(const korvex::SharedPalette* palette) { return palette ? palette->palette.palNumEntries : 0; }

const platform::PALETTEENTRY* Entries(const korvex::SharedPalette* palette) {
  return palette ? palette->palette.palPalEntry : nullptr;
}

int32_t NearestIndex(korvex::SharedPalette* palette, uint32_t colour, int32_t first_index) {
  if (!palette) return 0;
  if (first_index <= 0) return korvex::GetNearestPaletteIndex(palette, colour);
  // The search sees only the tail of the table and answers relative to it, so first_index is added
  // back: with 256 entries and first_index 10 it scans 246, and a hit at 5 returns 15.
  const int32_t count = EntryCount(palette) - first_index;
  // With no entries left the result is 0, which lies below first_index.
  if (count <= 0) return 0;
  return first_index + korvex::NearestColorIndex(Entries(palette) + first_index, count, colour);
}

int32_t BlackSubstitute(korvex::SharedPalette* palette) { return palette ? palette->black_substitute : 4; }

korvex::SharedPalette* Create(const platform::LOGPALETTE* entries) {
  return entries ? korvex::GetSharedPalette(entries) : nullptr;
}

korvex::SharedPalette* CreateDefault() {
  korvex::LogPalette256 block{};
  auto* log = reinterpret_cast<platform::LOGPALETTE*>(&block);
  if (korvex::GetDefaultPalette(log, kPaletteMode256, nullptr) == 0) return nullptr;
  return korvex::GetSharedPalette(log);
}

korvex::SharedPalette* Grey() {
  // One palette for every thread: outside the registries, never released,
  // its inverse table complete, so threads only read it.
  static korvex::SharedPalette* const grey = [] {
    // Runs once, on the first call; a null result is kept as well, so a failed creation is not
    // retried.
    korvex::LogPalette256 block{};
    block.palVersion = platform::kPaletteVersion;
    block.palNumEntries = 256;
    // Index equals grey level, matching the index * 0x010101 that the 8-bit effects use for a null
    // palette.
    for (int32_t i = 0; i < 256; ++i) block.palPalEntry[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return korvex::CreateStandalonePalette(reinterpret_cast<const platform::LOGPALETTE*>(&block));
  }();
  return grey;
}

}  // namespace palette_access
