// The arena a window keeps its sprites in: four pointers {first free block,
// last free block, first sprite, last sprite} and then a run of blocks, each
// opening with a block header; a block whose size is 0 ends the run. The
// sprite services fill the sprite records in; the window side only sizes,
// makes and frees pools and asks for every sprite to go.
#pragma once

#include <cstddef>
#include <cstdint>

struct AppWindow;

struct SpriteBlockHeader {
  uint32_t size;        // bytes of the block, header included
  uint32_t prev_size;   // bytes of the block physically before; 0 for the first
  uint32_t state;       // 1 free, 2 sprite
  SpriteBlockHeader* prev;  // previous block in its list (free or sprite)
  SpriteBlockHeader* next;
};

struct SpritePool {
  SpriteBlockHeader* first_free;
  SpriteBlockHeader* last_free;
  SpriteBlockHeader* first_sprite;
  SpriteBlockHeader* last_sprite;
};

namespace korvex {

// One sprite's block, header included.
inline constexpr uint32_t kSpriteBlockBytes = 256;
inline constexpr uint32_t kSpriteBlockStateFree = 1;
// A pool with room for `blocks` - 1 sprites: the header, one free block of
// blocks x kSpriteBlockBytes - header bytes, and the block that ends the run
// (its spare header keeps the last sprite block's remainder a valid block).
// 0 blocks: no room at all. 0 when the size overflows 32 bits.
uint32_t SpritePoolBytes(int64_t blocks);
// Sprite capacity of kind-1 windows, in blocks (holding 399 sprites).
inline constexpr int32_t kLargePoolBlocks = 400;
// A zero-filled pool of `blocks`; null when it cannot be had (or blocks < 0).
SpritePool* MakeSpritePool(int64_t blocks);
void FreeSpritePool(SpritePool* pool);
// Destroys every sprite of the window's pool (none, null pool: nothing).
void DeleteAllSprites(AppWindow* window);

}  // namespace korvex
