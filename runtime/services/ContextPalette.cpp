/*
 * Switches an application context from one shared palette to another and keeps its black
 * substitute and 8-bit back buffer in step. The two other setters end in SetDisplayPalette, which
 * obtains a counted reference and passes it to adopt, where the switch is made. A null context is
 * ignored throughout.
 */
#include "runtime/services/ContextPalette.h"

#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/surface/BufferSurface.h"

namespace korvex {
namespace {
// The context takes over `palette` together with the reference it comes with.
void adopt(AppContext* context, platform::HPALETTE handle, SharedPalette* palette) {
  SharedPalette* old = context->palette;
  context->palette = palette;
  ReleasePalette(old);
  context->black_substitute = palette->black_substitute;
  // The palette keeps the handle it is shown with; one it made itself goes.
  if (handle && palette->handle != handle) {
    if (palette->handle) platform::DeleteObject(palette->handle);
    palette->handle = handle;
  }
  cBufferSurface* back = context->back_buffer;
  if (back && back->depth == 8) back->SetPalette(palette, 0);
}
}  // namespace

void SetDisplayPalette(AppContext* context, platform::HPALETTE handle, SharedPalette* palette) {
  if (!context) return;
  if (palette) {
    // The reference is added before adopt releases the old palette, so passing the palette the
    // context already holds cannot free it midway.
    adopt(context, handle, AddRefPalette(palette));
    return;
  }
  // Zeroed first, so a handle with only 16 colours leaves entries 16 to 255 black.
  LogPalette256 entries{};
  entries.palVersion = platform::kPaletteVersion;
  entries.palNumEntries = 256;
  if (handle) {
    platform::GetPaletteEntries(handle, 0, 256, entries.palPalEntry);
  } else {
    GetDefaultPalette(reinterpret_cast<platform::LOGPALETTE*>(&entries), 3, nullptr);
  }
  SharedPalette* shared = GetSharedPalette(reinterpret_cast<const platform::LOGPALETTE*>(&entries));
  // Without a shared palette the context keeps its old one.
  if (shared) adopt(context, handle, shared);
}

void SetContextPalette(AppContext* context, platform::HPALETTE handle, SharedPalette* palette) {
  if (!context) return;
  if (palette && palette == context->palette) return;
  SetDisplayPalette(context, handle, palette);
}

int32_t SetContextPaletteHandle(AppContext* context, platform::HPALETTE handle) {
  if (!context) return 0;
  if (!context->palette || context->palette->handle != handle) SetDisplayPalette(context, handle, nullptr);
  const int32_t mode = ContextMode(context);
  if (mode != 3) return mode;
  return context->palette ? 1 : 0;
}

}  // namespace korvex
