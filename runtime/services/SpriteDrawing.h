// Drawing a window's sprites frame by frame: erase what the last frame drew,
// commit the host's changes, save the new backgrounds and draw. Memory and
// GDI window surfaces redraw only what changed and report update rectangles;
// display-driver surfaces (types 9-16) draw every visible sprite each frame,
// composing layers through a layer surface where their records ask for it.
// Also: area saves of the window surface, pasting bank images onto it, and
// four accessors of the window record.
#pragma once

#include <cstddef>
#include <cstdint>

class cSurfaceImplementation;
struct AppWindow;
struct Sprite;

// A copy of a window-surface area the host keeps.
struct AreaSave {
  cSurfaceImplementation* surface;  // owned
  int32_t left, top, right, bottom;  // right and bottom exclusive
};
static_assert(sizeof(AreaSave) == 24 && offsetof(AreaSave, left) == 8);

namespace korvex {

// Exports 59, 61, 60: the host runs them in this order every frame, then
// refreshes the window.
void EraseSprites(AppWindow* window);
void CommitSprites(AppWindow* window);
void DrawSprites(AppWindow* window);

// Export 65: right and bottom inclusive; 0, or -1 when the area lies outside
// the clip rectangle (the record then holds no surface).
int32_t SaveArea(AppWindow* window, AreaSave* save, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Export 64.
void RestoreArea(AppWindow* window, AreaSave* save);
// Export 66: deletes *surface and nulls it.
void FreeAreaSave(cSurfaceImplementation** surface);

// Export 168: flags bit 0 places the image by its hot spot.
void PasteImageEx(AppWindow* window, int32_t image, int32_t x, int32_t y, uint32_t flags, uint32_t effect,
                  uintptr_t parameter);
// Export 167: transparent unless flags bit 1.
void PasteImage(AppWindow* window, int32_t image, int32_t x, int32_t y, uint32_t flags);

// Exports 576, 754, 548, 475.
cSurfaceImplementation* GetWindowSurfaceImplementation(AppWindow* window);
cSurfaceImplementation* SetWindowSurfaceImplementation(AppWindow* window, cSurfaceImplementation* implementation);
uint16_t GetWindowModeWord(AppWindow* window);
int32_t GetPlayfieldXOffset(AppWindow* window);

}  // namespace korvex
