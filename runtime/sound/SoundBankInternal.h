// Internal to the sound bank: entry access, name texts of both forms and the
// music's half of the play, stop, pause and resume operations.
#pragma once

#include <cstdint>

#include "runtime/core/Banks.h"
#include "runtime/sound/SoundBank.h"

namespace korvex::sound_bank {

inline SoundEntryHeader* Header(BankEntry* entry) { return reinterpret_cast<SoundEntryHeader*>(entry + 1); }
inline char16_t* Name(BankEntry* entry) { return reinterpret_cast<char16_t*>(Header(entry) + 1); }
inline uint8_t* Data(BankEntry* entry) { return reinterpret_cast<uint8_t*>(entry) + entry->header_bytes; }
inline uint32_t Kind(BankEntry* entry) { return Header(entry)->flags & kSoundKindMask; }
// The sound entry with that number, or null.
BankEntry* Entry(AppContext* context, uintptr_t number);

// Texts: lengths, comparisons regardless of (ASCII) case, heap copies.
template <typename Char>
uint32_t Length(const Char* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}
bool SameName(const char* a, const char* b);
bool SameName(const char16_t* a, const char16_t* b);
// A heap copy (the library's heap) of `length` units and a terminator; null
// without memory. Free with FreeText.
template <typename Char>
Char* CopyText(const Char* text, uint32_t length);
template <typename Char>
Char* CopyText(const Char* text) {
  return CopyText(text, Length(text));
}
void FreeText(void* text);

// Whether the play flags mark the id as a file name of the form.
template <typename Char>
constexpr uint32_t kNameFlag = sizeof(Char) == 1 ? kPlayAnsiName : kPlayWideName;

// The music.
template <typename Char>
int32_t PlayMusic(AppContext* context, uintptr_t id, platform::HWND window, uint32_t flags, int32_t loops);
int32_t StopMusic(AppContext* context, uintptr_t id);
intptr_t PauseMusic(AppContext* context);
intptr_t ResumeMusic(AppContext* context, uintptr_t id);
// Whether the id names the open music.
bool IsMusic(AppContext* context, uintptr_t id);

}  // namespace korvex::sound_bank
