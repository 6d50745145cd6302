// Changing sprites after creation: position, image, scale, angle, rectangle,
// effect, visibility, state and place in the list, and reading them back.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/services/Sprites.h"

namespace korvex {

Sprite* SetSpritePosition(AppWindow* window, Sprite* sprite, int32_t x, int32_t y, int32_t image);
Sprite* SetSpriteTransform(AppWindow* window, Sprite* sprite, int32_t x, int32_t y, int32_t image, float scale_x,
                           float scale_y, int32_t resample, float angle, int32_t antialias);
void SetSpriteAngle(AppWindow* window, Sprite* sprite, float angle, int32_t antialias);
void SetSpriteScale(AppWindow* window, Sprite* sprite, float scale_x, float scale_y, int32_t resample);
Sprite* SetSpriteRect(AppWindow* window, Sprite* sprite, int32_t left, int32_t top, int32_t right, int32_t bottom);
Sprite* SetSpriteEffect(AppWindow* window, Sprite* sprite, uint32_t effect, uintptr_t parameter);
void ShowSprite(AppWindow* window, Sprite* sprite, int32_t show);
// Type 32 takes `sprite` as a rectangle {left, top, right, bottom}.
void SetSpriteState(AppWindow* window, void* sprite, int32_t type);
void RemoveSprite(AppWindow* window, Sprite* sprite);
void FlagSpritesInRect(AppWindow* window, const platform::RECT* rect);
uint32_t SetSpriteCollides(AppWindow* window, Sprite* sprite, int32_t value);
uint32_t SetSpriteFlags(AppWindow* window, Sprite* sprite, uint32_t flags);
void GetSpriteRect(AppWindow* window, Sprite* sprite, platform::RECT* out, bool current);
float GetSpriteAngle(AppWindow* window, Sprite* sprite, int32_t* antialias, bool current);
void GetSpriteScale(AppWindow* window, Sprite* sprite, float* scale_x, float* scale_y, int32_t* resample,
                    bool current);
void MoveSpriteToBack(AppWindow* window, Sprite* sprite);
void MoveSpriteToFront(AppWindow* window, Sprite* sprite);
void MoveSpriteBefore(AppWindow* window, Sprite* sprite, Sprite* other);
void MoveSpriteAfter(AppWindow* window, Sprite* sprite, Sprite* other);
void SwapSprites(AppWindow* window, Sprite* a, Sprite* b);
Sprite* GetFirstSprite(AppWindow* window, int32_t layer, int32_t background_kind);
Sprite* GetLastSprite(AppWindow* window, int32_t layer, int32_t background_kind);
Sprite* GetNextSprite(AppWindow* window, Sprite* sprite, uint32_t filter);
Sprite* GetPreviousSprite(AppWindow* window, Sprite* sprite, uint32_t filter);

// The overlap lists as the host reads them: index of the first element equal
// to value (-1 when none); the element at index, null outside the list.
int32_t PtrArrayFind(PtrArray* array, void* value);
void* PtrArrayGetAt(PtrArray* array, int32_t index);

}  // namespace korvex
