// The cache of the system colours 0-28, adjusted on 15- and 16-bit screens
// to what the screen can show.
#pragma once

#include <cstdint>

// Export 345: reads the colours (25 is never read) and, on a 15- or 16-bit
// screen, replaces each by its read-back from a bitmap compatible with it.
void CacheSystemColors();
// Export 569: the cached colour for 0-28 (filling the cache on first use);
// other indexes ask the system.
uint32_t GetSystemColor(int32_t index);
// Export 644: fills the cache again, only when it was filled before.
void RefreshSystemColors();
