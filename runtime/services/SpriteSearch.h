// Which sprites of a window lie under a point or a rectangle, and which ones
// a sprite would touch showing an image at a position, angle and scale: by
// displayed rectangles, turned boxes, or the one-bit masks where the
// window's collision mode asks for them.
#pragma once

#include <cstdint>

struct AppWindow;
struct CollisionMask;
struct Sprite;

namespace korvex {

// Search flags.
inline constexpr uint32_t kSearchSkipSecondKind = 0x1;  // skip background sprites with 0x20000
inline constexpr uint32_t kSearchAll = 0x4;             // 70, 73: also sprites that do not collide
inline constexpr uint32_t kSearchBackground = 0x8;      // background-kind sprites instead of normal ones
inline constexpr uint32_t kSearchBottomRows = 0x10;     // 72: only the moving shape's lowest 6 rows
inline constexpr uint32_t kSearchFromList = 0x20;       // 72: candidates from the list

// Export 92: image 0 is the displayed one; variant bit 0 the second mask kind.
const CollisionMask* GetSpriteMask(AppWindow* window, Sprite* sprite, int32_t image, uint32_t variant);
// Export 989: the mask of the sprite's current image.
const CollisionMask* GetSpriteNewMask(AppWindow* window, Sprite* sprite, uintptr_t ignored, uint32_t variant);

// Export 70: the first sprite after `start` (null: from the first) holding
// the point; layer -1 for any.
Sprite* FindSpriteAtPoint(AppWindow* window, Sprite* start, int32_t layer, int32_t x, int32_t y, uint32_t flags);
// Export 73: the same for a rectangle.
Sprite* FindSpriteInRect(AppWindow* window, Sprite* start, int32_t layer, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t flags);
// Export 71: the first sprite that `sprite` showing `image` at x, y, turned
// and scaled, would touch; bottom rows > 0 tests only its lowest rows.
Sprite* FindSpriteCollision(AppWindow* window, Sprite* sprite, int32_t image, int32_t x, int32_t y, float angle,
                            float scale_x, float scale_y, int32_t bottom_rows, uint32_t flags);
// Export 72: the number of sprites touched. With a list, each is written as
// a pair {sprite, user value} and a pair with a null sprite ends it: the list
// needs room for (sprites of the window + 1) pairs; there is no capacity
// argument. With kSearchFromList the candidates are read from the list, which
// is overwritten in place.
int32_t FindSpriteCollisions(AppWindow* window, Sprite* sprite, uintptr_t* list, int32_t image, int32_t x,
                             int32_t y, float angle, float scale_x, float scale_y, uint32_t flags);

}  // namespace korvex
