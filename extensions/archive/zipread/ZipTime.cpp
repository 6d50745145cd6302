/*
 * Converts packed DOS fields and Unix seconds to file times, which count 100-nanosecond ticks from
 * 1601. Both forms end in UnixSecondsToFileTime, the DOS one after mktime has applied the local
 * zone. The extra field walk overwrites only those times of the entry that its timestamp block
 * carries, so values set beforehand survive as the fallback.
 */
#include "archive/zipread/ZipTime.h"

#include <algorithm>

#include "archive/zipformat/LittleEndian.h"

namespace {

constexpr size_t kBlockHeaderSize = 4;  // 16-bit tag, 16-bit data size
constexpr uint8_t kHasModification = 0x01;
constexpr uint8_t kHasAccess = 0x02;
constexpr uint8_t kHasCreation = 0x04;

}  // namespace

FileTime DosDateTimeToFileTime(uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  tm local{};
  local.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
  // DOS months run from 1 and tm_mon from 0; a stored month of 0 gives -1, which mktime normalises
  // to the previous December.
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(2 * (time & 0x1F));
  local.tm_isdst = -1;  // the zone's rule for that date
  return UnixSecondsToFileTime(mktime(&local));
}

FileTime UnixSecondsToFileTime(int64_t seconds) {
  return static_cast<FileTime>((seconds + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond);
}

void ApplyExtendedTimestamp(const uint8_t* extra, size_t length, ZipEntry& entry) {
  if (length <= kBlockHeaderSize) return;
  size_t pos = 0;
  while (pos + kBlockHeaderSize < length) {
    const size_t dataSize = ReadLE16(extra + pos + 2);
    if (extra[pos] == 'U' && extra[pos + 1] == 'T') {
      size_t at = pos + kBlockHeaderSize;
      const size_t end = std::min(length, at + dataSize);
      if (at >= end) return;
      const uint8_t flags = extra[at++];
      // Present times follow in this order; a time cut off by the end is ignored.
      for (auto [bit, field] : {std::pair{kHasModification, &ZipEntry::modificationTime},
                                std::pair{kHasAccess, &ZipEntry::accessTime},
                                std::pair{kHasCreation, &ZipEntry::creationTime}}) {
        if (!(flags & bit)) continue;
        if (at + 4 > end) return;
        // The value is signed, so 0xFFFFFFFF means one second before 1970.
        entry.*field = UnixSecondsToFileTime(static_cast<int32_t>(ReadLE32(extra + at)));
        at += 4;
      }
      return;
    }
    // Moves at least 4 bytes even for an empty block, so the walk ends.
    pos += kBlockHeaderSize + dataSize;
  }
}
