// The playfield: one or two one-bit planes held by a window, into which the
// host stamps backdrop masks and against which it tests points and shapes.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

struct AppWindow;
struct CollisionMask;
struct Sprite;

namespace korvex {

int32_t CreatePlayfieldMask(AppWindow* window, int32_t margin_x, int32_t margin_y, uint32_t planes);
int32_t CreatePlayfieldMaskRect(AppWindow* window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t planes);
void FreePlayfieldMask(AppWindow* window);
void ClearPlayfieldMask(AppWindow* window, uint32_t values);
int32_t FillPlayfieldRect(AppWindow* window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t values);
void AddImageToPlayfield(AppWindow* window, int32_t image, int32_t x, int32_t y, uint32_t values);
void AddImageEdgeToPlayfield(AppWindow* window, int32_t image, int32_t x, int32_t y);
int32_t TestPlayfieldPoint(AppWindow* window, int32_t x, int32_t y, int32_t plane);
int32_t TestPlayfieldRect(AppWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t plane);
// Rectangles out: the strips the host must stamp again.
int32_t ScrollPlayfieldMask(AppWindow* window, int32_t dx, int32_t dy, platform::RECT* columns, platform::RECT* rows);
// Null: back to the whole area. Always cut to the area.
void SetPlayfieldClipRect(AppWindow* window, const platform::RECT* rect);
void SetPlayfieldOffset(AppWindow* window, int32_t x_offset, int32_t y_offset);
uint16_t SetCollisionMode(AppWindow* window, uint16_t mode);
void PutMaskInPlayfield(AppWindow* window, const CollisionMask* mask, int32_t x, int32_t y, uint32_t planes,
                        uint32_t values);
void PutMaskEdgeInPlayfield(AppWindow* window, const CollisionMask* mask, int32_t x, int32_t y);

// Export 110: the sprite (image 0: its displayed image) at x, y, turned and
// scaled, against the selected plane; bottom rows > 0 tests only the lowest.
int32_t TestSpriteWithPlayfield(AppWindow* window, Sprite* sprite, int32_t image, int32_t x, int32_t y, float angle,
                                float scale_x, float scale_y, int32_t bottom_rows, int32_t plane);

// The selected plane's bits (1 plane 1, else plane 0), null when absent.
uint8_t* PlayfieldPlane(const AppWindow* window, int32_t plane);

}  // namespace korvex
