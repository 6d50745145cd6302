// Sprites of a window: records kept in the window's pool in drawing order
// (layer key, then z-order), the overlap lists that decide redraws, and the
// per-window layer table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/PtrArray.h"
#include "runtime/services/SpritePool.h"

class cSurfaceImplementation;

struct SpriteGeometry {
  int32_t x, y, hot_x, hot_y, width, height;
  float scale_x, scale_y, angle;
};
struct SpriteRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

struct Sprite {
  SpriteBlockHeader header;
  uint32_t flags;
  uint16_t layer_key;  // layer x 2, + 1 unless background kind
  int32_t z_order;
  SpriteGeometry shown;
  SpriteRect shown_rect;
  SpriteGeometry current;
  SpriteRect current_rect;
  SpriteRect saved_rect;  // left and top -1 while nothing is saved
  uintptr_t shown_image;  // image number, or the callback of an owner-drawn sprite
  int32_t current_image;
  uint32_t effect;
  uintptr_t effect_parameter;
  uint32_t erase_colour;
  cSurfaceImplementation* saved_background;
  cSurfaceImplementation* transformed_image;
  uintptr_t user_value;
  PtrArray overlaps;
};
static_assert(offsetof(Sprite, flags) == 32 && offsetof(Sprite, shown) == 44 && offsetof(Sprite, shown_image) == 168 &&
              offsetof(Sprite, overlaps) == 224 && sizeof(Sprite) <= korvex::kSpriteBlockBytes);

// 12 words; the library reads words 1 to 3.
struct LayerRecord {
  uint32_t word0;
  uint32_t effect;
  uintptr_t effect_parameter;
  uint32_t flags;
  float scale_a, scale_b, scale_c;
  uint32_t host[5];
};
static_assert(sizeof(LayerRecord) == 56 && offsetof(LayerRecord, flags) == 16 && offsetof(LayerRecord, host) == 32);

// (sprite, operation, argument): 0 draw, 1 restore, 2 save, 3 destroyed, 4 mask.
using SpriteCallback = uintptr_t (*)(Sprite* sprite, int32_t operation, uintptr_t argument);

namespace korvex {

inline constexpr uint32_t kSpriteCollides = 0x1, kSpriteTransformChanged = 0x2, kSpriteKept = 0x8,
                          kSpriteHidePending = 0x10, kSpriteDeletePending = 0x20, kSpriteChanged = 0x40,
                          kSpriteHidden = 0x80, kSpriteFrozen = 0x800, kSpriteOverlapRedraw = 0x1000,
                          kSpriteOwnerDrawn = 0x2000, kSpriteOwnSave = 0x4000, kSpriteBackgroundKind = 0x80000,
                          kSpriteAntialias = 0x200000, kSpriteNoHotSpot = 0x400000, kSpriteTag = 0x10000000,
                          kSpriteUntracked = 0x20000000;

Sprite* CreateSprite(AppWindow* window, int32_t x, int32_t y, int32_t image, int32_t layer, int32_t z_order,
                     uint32_t erase_colour, uint32_t flags, uintptr_t user_value);
Sprite* CreateOwnerDrawnSprite(AppWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t layer, int32_t z_order, uint32_t erase_colour, uint32_t flags,
                               uintptr_t user_value, SpriteCallback callback);
// Gone at once; the screen is left alone.
void DeleteSprite(AppWindow* window, Sprite* sprite);
void SetSpriteLayer(AppWindow* window, Sprite* sprite, int32_t layer);
int32_t IsSpriteBelow(AppWindow* window, Sprite* a, Sprite* b);
int32_t IsSpriteAbove(AppWindow* window, Sprite* a, Sprite* b);
uint32_t GetSpriteFlags(AppWindow* window, Sprite* sprite);
uintptr_t GetSpriteUserValue(AppWindow* window, Sprite* sprite);
int32_t GetSpriteLayer(AppWindow* window, Sprite* sprite);

void SetLayerCount(AppWindow* window, int32_t count);
LayerRecord* GetLayerRecord(AppWindow* window, int32_t n);
void SetLayerEffect(AppWindow* window, int32_t n, uint32_t effect, uintptr_t parameter, uint32_t flags);

// Kept sprites overlapping `sprite`, and theirs in turn, get 0x1000.
void PropagateSpriteRedraw(Sprite* sprite);

}  // namespace korvex
