// Until shared palettes exist, surfaces have none: 8-bit surfaces read as grey.
#include "runtime/raster/PaletteAccess.h"

namespace palette_access {

void AddRef(SharedPalette*) {}
void Release(SharedPalette*) {}
int32_t EntryCount(const SharedPalette*) { return 0; }
const platform::PALETTEENTRY* Entries(const SharedPalette*) { return nullptr; }
int32_t NearestIndex(SharedPalette*, uint32_t, int32_t) { return 0; }
int32_t BlackSubstitute(SharedPalette*) { return 4; }
SharedPalette* Create(const platform::LOGPALETTE*) { return nullptr; }
SharedPalette* CreateDefault() { return nullptr; }
SharedPalette* Grey() { return nullptr; }

}  // namespace palette_access
