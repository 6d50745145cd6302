#pragma once
// Internal to the zip writer: DOS date and time fields from clock times.

#include <cstdint>
#include <ctime>

// The calendar time of `t` in UTC (a file's last write time: no zone change).
// Returns the DOS date in the high 16 bits and the DOS time (2-second steps)
// in the low 16; times outside 1980 .. 2107 are clamped to that range.
uint32_t DosTimeFromUtc(time_t t);
// The same for the local calendar time of `t` (the current time of entries
// made from memory and of folders).
uint32_t DosTimeFromLocal(time_t t);
