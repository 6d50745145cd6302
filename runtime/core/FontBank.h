// The font bank (table 5 of an application context) and the font records
// exchanged with the host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/core/AppContext.h"
#include "runtime/core/WideCalls.h"

// GetFontInfoA form, 72 bytes.
struct FontInfoA {
  uint32_t checksum;
  uint32_t refs;
  uint32_t data_bytes;
  LogFontA font;
};
// GetFontInfoW form, 104 bytes.
struct FontInfoW {
  uint32_t checksum;
  uint32_t refs;
  uint32_t data_bytes;
  LogFontW font;
};
// A LOGFONT with 16-bit numbers and an ANSI face name, 50 bytes.
struct LogFont16 {
  int16_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strike_out, char_set, out_precision, clip_precision, quality, pitch_and_family;
  char face_name[32];
};
static_assert(sizeof(FontInfoA) == 72 && offsetof(FontInfoA, font) == 12);
static_assert(sizeof(FontInfoW) == 104 && offsetof(FontInfoW, font) == 12);
static_assert(sizeof(LogFont16) == 50 && offsetof(LogFont16, italic) == 10 && offsetof(LogFont16, face_name) == 18);

namespace korvex {

inline constexpr uint32_t kReuseFont = 0x100;

// Adds the record's font to table 5 (kReuseFont: an identical font is
// shared); the number as a 16-bit value, 0 on failure or when the number
// would not fit 16 bits.
uint32_t AddFontW(AppContext* context, uint32_t flags, const FontInfoW* record);
uint32_t AddFontA(AppContext* context, uint32_t flags, const FontInfoA* record);
int32_t LockFont(AppContext* context, int32_t number);
int32_t ReleaseFont(AppContext* context, int32_t number);
// 1 with the record filled (zeroed first), 0 for no such font (untouched).
int32_t GetFontInfoA(AppContext* context, int32_t number, FontInfoA* out);
int32_t GetFontInfoW(AppContext* context, int32_t number, FontInfoW* out);
platform::HFONT CreateBankFont(AppContext* context, int32_t number);
platform::HFONT CreateFontFromLogFont16(const LogFont16* font);
void LogFont16ToAnsi(LogFontA* out, const LogFont16* in);
void LogFontAnsiTo16(LogFont16* out, const LogFontA* in);
void LogFont16ToWide(LogFontW* out, const LogFont16* in);
void LogFontWideTo16(LogFont16* out, const LogFontW* in);

}  // namespace korvex
