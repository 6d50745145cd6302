/*
 * Packs calendar times into DOS date and time fields; the two entry points differ only in the zone
 * used to split the clock time.
 */
#include "archive/zipwrite/DosTime.h"

namespace {

constexpr int kDosFirstYear = 1980;
constexpr int kDosLastYear = 2107;  // 7 bits of years

uint32_t DosTimeFromCalendar(const tm& c) {
  int year = c.tm_year + 1900;
  if (year < kDosFirstYear) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  if (year > kDosLastYear) {
    return static_cast<uint32_t>((kDosLastYear - kDosFirstYear) << 9 | 12 << 5 | 31) << 16 | (23u << 11 | 59u << 5 | 29u);
  }
  // 2024-03-15 12:30:45 gives date 0x586F and time 0x63D6; 45 / 2 is stored as 22, so the odd
  // second is lost.
  uint32_t date = static_cast<uint32_t>((year - kDosFirstYear) << 9 | (c.tm_mon + 1) << 5 | c.tm_mday);
  uint32_t time = static_cast<uint32_t>(c.tm_hour << 11 | c.tm_min << 5 | c.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace

uint32_t DosTimeFromUtc(time_t t) {
  tm c{};
  gmtime_r(&t, &c);
  return DosTimeFromCalendar(c);
}

uint32_t DosTimeFromLocal(time_t t) {
  tm c{};
  localtime_r(&t, &c);
  return DosTimeFromCalendar(c);
}
