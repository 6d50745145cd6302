/*
 * Stores fonts as entries of the font bank and converts font records between the wide, ANSI and
 * 16-bit forms. Both add functions meet in AddFontW, which stores the wide form, computes a
 * checksum and, on request, exchanges the new entry for a matching one. The lookup, lock and
 * release functions then work by the returned number, and CreateBankFont turns a stored record
 * into a platform font.
 */
#include "FontBank.h"

#include <cstring>

#include "platform/codepage/CodePage.h"
#include "runtime/core/Banks.h"
#include "runtime/core/WideText.h"

namespace korvex {
namespace {
// Font entry: the four common words, a reserved word, a LOGFONTW.
struct FontEntry {
  // The 16 bytes of common words, 4 reserved bytes and the 92-byte LOGFONTW make up the 112 bytes
  // asserted below.
  BankEntry head;
  uint32_t reserved;
  platform::LOGFONTW font;
};
static_assert(sizeof(FontEntry) == 112);
constexpr uint32_t kFontHeaderBytes = sizeof(FontEntry);

FontEntry* font_entry(AppContext* context, int32_t number) {
  // Number 0 means no font and is turned away before the bank is asked.
  if (number == 0) return nullptr;
  return reinterpret_cast<FontEntry*>(GetBankEntry(context, kBankFonts, number));
}

// The lowest number AddBankEntry would give.
uint64_t next_number(AppContext* context) {
  const BankTable* t = context->banks[kBankFonts];
  if (!t) return 1;
  // Numbers start at 1 while the table starts at 0: with slots 0 and 1 taken and slot 2 empty the
  // result is 3. A full table gives capacity + 1.
  uint64_t n = 1;
  while (n <= t->capacity && t->entries[n - 1]) ++n;
  return n;
}

// The five numbers widened (sign-extended) and the eight byte fields.
template <typename LogFont>
void numbers_from_16(LogFont* out, const LogFont16* in) {
  out->lfHeight = in->height;
  out->lfWidth = in->width;
  out->lfEscapement = in->escapement;
  out->lfOrientation = in->orientation;
  out->lfWeight = in->weight;
  // Copies from the italic field through pitch and family in one go; this relies on both
  // structures holding these eight bytes in the same order without gaps.
  memcpy(&out->lfItalic, &in->italic, 8);
}

// The five numbers cut to 16 bits and the eight byte fields.
template <typename LogFont>
void numbers_to_16(LogFont16* out, const LogFont* in) {
  // Values outside the 16-bit range lose their upper bits: 70000 becomes 4464, while -12 stays
  // -12.
  out->height = int16_t(in->lfHeight);
  out->width = int16_t(in->lfWidth);
  out->escapement = int16_t(in->lfEscapement);
  out->orientation = int16_t(in->lfOrientation);
  out->weight = int16_t(in->lfWeight);
  memcpy(&out->italic, &in->lfItalic, 8);
}

// The 32-byte ANSI face copied within its size, its NUL inside.
void copy_face(char* out, const char* in) {
  size_t n = 0;
  while (n < 31 && in[n]) ++n;
  // Clearing all 32 bytes first supplies the NUL and leaves no old bytes behind a short name. A
  // source with no NUL in its first 31 bytes is cut to 31 characters.
  memset(out, 0, 32);
  memcpy(out, in, n);
}
}  // namespace

uint32_t AddFontW(AppContext* context, uint32_t flags, const FontInfoW* record) {
  // The result is a 16-bit value, so the number is predicted and checked before anything is added
  // to the bank.
  if (!context || !record || next_number(context) > 0xFFFF) return 0;
  const int32_t number = AddBankEntry(context, kBankFonts, kFontHeaderBytes, 0, kBankZeroFill, nullptr);
  if (!number) return 0;
  auto* entry = reinterpret_cast<FontEntry*>(GetBankEntry(context, kBankFonts, number));
  // Just the font is taken from the record; its checksum, refs and data_bytes fields are ignored.
  memcpy(&entry->font, &record->font, sizeof entry->font);
  entry->font.lfFaceName[platform::LF_FACESIZE - 1] = 0;  // the name ends inside its size
  // The checksum covers the reserved word and the ANSI form of the font.
  uint8_t summed[4 + sizeof(platform::LOGFONTA)];
  // 4 reserved bytes and the 60-byte ANSI font are packed together, 64 bytes in all. The entry was
  // zero-filled when added, so the reserved word adds the same value for each font.
  memcpy(summed, &entry->reserved, 4);
  LogFontA ansi;
  LogFontToAnsi(&ansi, &entry->font);
  memcpy(summed + 4, &ansi, sizeof ansi);
  entry->head.checksum = ComputeChecksum16(summed, sizeof summed);
  if (flags & kReuseFont) {
    // The search takes a finished entry head, which is why the new font is added and summed first.
    // On a match the existing entry is locked for the caller and the new one is unlocked, and the
    // caller gets the older number.
    if (const int32_t match = FindBankEntry(context, kBankFonts, &entry->head)) {
      LockBankEntry(context, kBankFonts, match);
      UnlockBankEntry(context, kBankFonts, number);
      return uint32_t(match) & 0xFFFF;
    }
  }
  return uint32_t(number) & 0xFFFF;
}

uint32_t AddFontA(AppContext* context, uint32_t flags, const FontInfoA* record) {
  if (!record) return 0;
  // The header words stay zero, which is harmless because AddFontW does not read them. ANSI and
  // wide callers thus share one path and one set of entries.
  FontInfoW wide{};
  LogFontToWide(&wide.font, &record->font);
  return AddFontW(context, flags, &wide);
}

int32_t LockFont(AppContext* context, int32_t number) { return LockBankEntry(context, kBankFonts, number); }
int32_t ReleaseFont(AppContext* context, int32_t number) { return UnlockBankEntry(context, kBankFonts, number); }

int32_t GetFontInfoA(AppContext* context, int32_t number, FontInfoA* out) {
  FontEntry* entry = font_entry(context, number);
  if (!entry || !out) return 0;
  memset(out, 0, sizeof *out);
  out->checksum = entry->head.checksum;
  out->refs = entry->head.refs;
  out->data_bytes = entry->head.data_bytes;
  LogFontToAnsi(&out->font, &entry->font);
  return 1;
}

int32_t GetFontInfoW(AppContext* context, int32_t number, FontInfoW* out) {
  FontEntry* entry = font_entry(context, number);
  if (!entry || !out) return 0;
  memset(out, 0, sizeof *out);
  out->checksum = entry->head.checksum;
  out->refs = entry->head.refs;
  out->data_bytes = entry->head.data_bytes;
  memcpy(&out->font, &entry->font, sizeof out->font);
  return 1;
}

platform::HFONT CreateBankFont(AppContext* context, int32_t number) {
  FontEntry* entry = font_entry(context, number);
  // The handle is not noted in the entry, so the caller has to keep it and delete it.
  return entry ? CreateFontIndirectU(&entry->font) : nullptr;
}

platform::HFONT CreateFontFromLogFont16(const LogFont16* font) {
  if (!font) return nullptr;
  // Needs no initial value: the conversion below writes the five numbers, the eight byte fields
  // and the whole face name.
  LogFontW wide;
  LogFont16ToWide(&wide, font);
  return CreateFontIndirectU(&wide);
}

void LogFont16ToAnsi(LogFontA* out, const LogFont16* in) {
  if (!out || !in) return;
  numbers_from_16(out, in);
  copy_face(out->lfFaceName, in->face_name);
}

void LogFontAnsiTo16(LogFont16* out, const LogFontA* in) {
  if (!out || !in) return;
  numbers_to_16(out, in);
  copy_face(out->face_name, in->lfFaceName);
}

void LogFont16ToWide(LogFontW* out, const LogFont16* in) {
  if (!out || !in) return;
  numbers_from_16(out, in);
  // Cleared before the conversion, so that the units after a short name are zero and not left over
  // from the caller's record.
  memset(out->lfFaceName, 0, sizeof out->lfFaceName);
  AnsiToWideFixed(out->lfFaceName, 32, in->face_name, 32, platform::CP_ACP);
}

void LogFontWideTo16(LogFont16* out, const LogFontW* in) {
  if (!out || !in) return;
  numbers_to_16(out, in);
  memset(out->face_name, 0, sizeof out->face_name);
  WideToAnsiFixed(out->face_name, 32, in->lfFaceName, 32, platform::CP_ACP);
}

}  // namespace korvex
