#pragma once
// Entry times: DOS date and time, Unix seconds and file times.

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "archive/zipformat/ZipEntry.h"

// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600;
inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;

// `dosDateTime` holds the DOS date in its high 16 bits and the DOS time in its
// low 16 bits. The date and time are read as local time and converted to UTC.
FileTime DosDateTimeToFileTime(uint32_t dosDateTime);

FileTime UnixSecondsToFileTime(int64_t seconds);

// Replaces the entry's times by those of the first extended-timestamp ("UT")
// block of a local extra field, when there is one. Reads only within the
// field's `length` bytes and within the block's declared size.
void ApplyExtendedTimestamp(const uint8_t* extra, size_t length, ZipEntry& entry);
