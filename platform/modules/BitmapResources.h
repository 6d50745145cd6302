// Bitmap resources: per module, a table of packed DIBs (40-byte header,
// colour table or masks, bits) by 16-bit identifier, registered by the
// module or a test, found and loaded as the resource calls do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

namespace platform {

// Copies `bytes` as bitmap `id` of the module (replacing one of that id).
void SetModuleBitmap(HMODULE module, uint16_t id, const void* bytes, size_t size);
void ClearModuleBitmaps();

// The packed DIB of bitmap `id` (a 16-bit integer resource name) and its
// size; null when the module has none. Valid until the bitmap is replaced or
// cleared.
const void* FindModuleBitmap(HMODULE module, uint16_t id, size_t* size);

}  // namespace platform
