// Taking sprite blocks from a window's pool and giving them back. Blocks are
// split from the first free block that fits; freed blocks merge with free
// neighbours and the free list stays in address order.
#pragma once

#include "runtime/services/SpritePool.h"

namespace korvex {

// A zeroed sprite block appended to the sprite list; null when none fits.
SpriteBlockHeader* AllocSpriteBlock(SpritePool* pool);
// Only sprite blocks are taken back.
void FreeSpriteBlock(SpritePool* pool, SpriteBlockHeader* block);

}  // namespace korvex
