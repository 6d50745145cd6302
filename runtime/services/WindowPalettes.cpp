/*
 * Carries a context's palette to its windows: the shared palette is changed first, then, in mode
 * 3, the context's window list is walked and SelectDisplayPalette selects and realises the handle
 * in each chosen window's DC and passes the palette to its surface.
 */
#include "runtime/services/WindowPalettes.h"

#include "runtime/services/ContextPalette.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/FullScreenWindow.h"
#include "runtime/services/WindowGdi.h"
#include "runtime/surface/SurfaceHandle.h"

namespace korvex::window_palettes {
namespace {

// Window flag word: the context palette may be selected while this window is
// in full screen.
constexpr uint16_t kPaletteInFullScreen = 0x2;

// Without a full-screen window selection is allowed; otherwise that window's flag decides for all
// windows.
bool SelectionAllowed() {
  const AppWindow* full = FullScreenWindow();
  return !full || (full->window_flags & kPaletteInFullScreen);
}

template <typename Visit>
void ForEachWindow(AppContext* context, Visit visit) {
  int32_t position = context->windows.head;
  while (auto* window = static_cast<AppWindow*>(context->windows.Next(&position))) visit(window);
}

platform::HPALETTE HandleOf(const AppContext* context) { return context->palette ? context->palette->handle : nullptr; }

}  // namespace

void SelectDisplayPalette(AppWindow* window, SharedPalette* palette) {
  if (!window || !palette) return;
  if (palette->handle && window->own_dc && SelectionAllowed()) {
    const platform::HPALETTE before = window_gdi::SelectDCPalette(window->own_dc, palette->handle);
    // Only the first selection saves the DC's palette; a later one would get back the handle
    // selected here before and lose the original.
    if (!window->selected_palette) window->earlier_palette = before;
    window->selected_palette = palette->handle;
    window_gdi::RealizeDCPalette(window->own_dc);
  }
  if (window->surface) window->surface->SetPalette(palette, 0);
}

void SetContextPalette(AppContext* context, platform::HPALETTE handle, SharedPalette* palette) {
  if (!context) return;
  // Read before the change, since afterwards the context no longer gives the old handle.
  const platform::HPALETTE old = HandleOf(context);
  // The qualifier matters: the unqualified name would find this function again and recurse without
  // end.
  korvex::SetContextPalette(context, handle, palette);
  if (ContextMode(context) != 3) return;
  ForEachWindow(context, [&](AppWindow* window) {
    // If the context had no palette before, old is null and matches the windows that have selected
    // none yet.
    if (window->selected_palette == old) SelectDisplayPalette(window, context->palette);
  });
}

// Unlike SetContextPalette, this does not compare with the old handle, so windows showing a
// different palette are switched too.
int32_t SetContextPaletteHandle(AppContext* context, platform::HPALETTE handle) {
  const int32_t result = korvex::SetContextPaletteHandle(context, handle);
  if (context && ContextMode(context) == 3)
    ForEachWindow(context, [&](AppWindow* window) { SelectDisplayPalette(window, context->palette); });
  return result;
}

}  // namespace korvex::window_palettes
