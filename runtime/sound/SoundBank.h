// The sounds of an application context: sample and music entries of bank
// table 1, the 32 sample channels and the one music (an MCI sequencer).
//
// Ids: a value up to 0xFFFF is an entry number; a larger one points to a file
// name (ANSI or UTF-16 as the play flags or the channel's flags say). "kind" 2
// is the music, any other value the samples. Channel numbers run from 1 to
// the context's channel count; other numbers do nothing and answer 0. A null
// context does nothing and answers 0 (play: -1).
#pragma once

#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/AppContext.h"

class CSoundManager;

namespace korvex {

inline constexpr int32_t kSoundTable = 1;
inline constexpr uint32_t kSoundKindMask = 0x0F;
inline constexpr uint32_t kSoundKindSample = 1;
inline constexpr uint32_t kSoundKindMusic = 2;
inline constexpr uint32_t kSoundDeferred = 0x10;  // data still in the application file
inline constexpr uint32_t kSoundRanged = 0x20;    // played from a range of a file
inline constexpr uintptr_t kLargestEntryId = 0xFFFF;

// Play flags.
inline constexpr uint32_t kPlayUninterruptible = 0x3;  // stored on the channel
inline constexpr uint32_t kPlayInterrupt = 0x2;        // may replace an uninterruptible sound
inline constexpr uint32_t kPlayLoopCount = 0x10;
inline constexpr uint32_t kPlayWithoutFocus = 0x20;
inline constexpr uint32_t kPlayAnsiName = 0x40;
inline constexpr uint32_t kPlayWideName = 0x80;
inline constexpr uint32_t kChannelReserved = 0x10000;

// The entry's own fields after the four common words; the name field
// (name_chars UTF-16 units, zero-padded) follows, then the data.
struct SoundEntryHeader {
  uint32_t flags;       // kind in bits 0-3, kSoundDeferred, kSoundRanged, the host's bits
  uint32_t reserved;    // 0
  uint32_t name_chars;  // (name length + 4) & ~3
};
static_assert(sizeof(SoundEntryHeader) == 12);

// Data of a deferred entry: at `offset` the file holds the name (name_length
// bytes, or UTF-16 units in the wide play), then the sound file; compressed,
// a 32-bit length and a zlib stream inflating to `size` bytes stand there.
struct DeferredSoundData {
  uintptr_t file;  // C file API handle
  uint32_t offset;
  uint32_t size;
  uint32_t name_length;
  uint32_t compressed;
};
static_assert(sizeof(DeferredSoundData) == 24);

// Data of a ranged entry: the sound file is size - skip bytes from offset +
// skip (skip in UTF-16 units, two bytes each, in the wide play) of the handle,
// or of the named file when the handle is -1.
struct RangedSoundData {
  uintptr_t file;
  uint32_t offset;
  uint32_t size;
  uint32_t skip;
  uint32_t unused;
  uintptr_t name;  // const char* (ANSI play) or const char16_t* (wide play)
};
static_assert(sizeof(RangedSoundData) == 32);

// Record of GetSoundEntryInfoA/W.
struct SoundEntryInfo {
  uint32_t checksum;
  uint32_t refs;
  uint32_t bytes;  // data size + name field size (x 2 in the wide form)
  uint32_t flags;
  uint32_t zero;
  uint32_t name_chars;
};
static_assert(sizeof(SoundEntryInfo) == 24);

// ---- Entries

// A new entry (flags bit 16: reuse an identical older one, locked once more);
// the number, or 0. A null data pointer leaves the data zero.
int32_t AddSoundEntryW(AppContext* context, uint32_t flags, const char16_t* name, const void* data,
                       uint32_t size);
int32_t AddSoundEntryA(AppContext* context, uint32_t flags, const char* name, const void* data,
                       uint32_t size);
// The same at a given number; the number, or 0.
int32_t SetSoundEntryW(AppContext* context, uint32_t flags, int32_t number, const char16_t* name,
                       const void* data, uint32_t size);
int32_t SetSoundEntryA(AppContext* context, uint32_t flags, int32_t number, const char* name,
                       const void* data, uint32_t size);
int32_t FreeSoundEntry(AppContext* context, int32_t number);
int32_t LockSoundEntry(AppContext* context, int32_t number);
// The first entry of the kind whose name equals `name` regardless of case, or 0.
int32_t FindSoundEntryW(AppContext* context, int32_t kind, const char16_t* name);
int32_t FindSoundEntryA(AppContext* context, int32_t kind, const char* name);
// The data size (copied to buffer when given); 0 without the entry.
uint32_t GetSoundEntryData(AppContext* context, int32_t number, void* buffer);
void* GetSoundEntryDataPointer(AppContext* context, int32_t number);
int32_t GetSoundEntryInfoA(AppContext* context, int32_t number, SoundEntryInfo* out);
int32_t GetSoundEntryInfoW(AppContext* context, int32_t number, SoundEntryInfo* out);
// 1 and the name in buffer (size bytes / units, always terminated), or 0.
int32_t GetSoundEntryNameA(AppContext* context, int32_t number, char* buffer, int32_t size);
int32_t GetSoundEntryNameW(AppContext* context, int32_t number, char16_t* buffer, int32_t size);
// Replaces every flag bit but the kind; 1, or 0 without the entry.
int32_t SetSoundEntryFlags(AppContext* context, int32_t number, uint32_t flags);

// ---- Playing

// 0 started (also without a sound manager), -1 failure, 1 no channel free;
// for the music the MCI error code.
int32_t PlayBankSoundA(CSoundManager* manager, AppContext* context, uintptr_t id,
                       platform::HWND window, uint32_t flags, int32_t loops, int32_t channel);
int32_t PlayBankSoundW(CSoundManager* manager, AppContext* context, uintptr_t id,
                       platform::HWND window, uint32_t flags, int32_t loops, int32_t channel);
// Id 0: every sound of the kind. The music with id -1: its end (replay or close).
int32_t StopBankSound(AppContext* context, int32_t kind, uintptr_t id);
// The music answers its device field (pause) or the id (resume) when there is
// nothing to do, or the MCI error code.
intptr_t PauseBankSound(AppContext* context, int32_t kind, uintptr_t id);
intptr_t ResumeBankSound(AppContext* context, int32_t kind, uintptr_t id);
// Id 0: 1 for any channel playing or paused, plus 2 for an open music.
int32_t IsBankSoundPlaying(AppContext* context, uintptr_t id);
// Id 0: 1 for any channel paused, plus 2 for a paused music.
int32_t IsBankSoundPaused(AppContext* context, uintptr_t id);
int32_t FindSoundChannel(AppContext* context, uintptr_t id);
// The music, then every channel (freeing a context).
void StopContextSounds(AppContext* context);

// ---- Channels (number) and sounds (kind, id)

uint32_t GetChannelLengthMs(AppContext* context, int32_t channel);
uint32_t GetSoundLengthMs(AppContext* context, int32_t kind, uintptr_t id);
uint32_t GetChannelPositionMs(AppContext* context, int32_t channel);
uint32_t GetSoundPositionMs(AppContext* context, int32_t kind, uintptr_t id);
int32_t SetChannelPositionMs(AppContext* context, int32_t channel, uint32_t ms);
int32_t SetSoundPositionMs(AppContext* context, int32_t kind, uintptr_t id, uint32_t ms);
uint32_t GetChannelFrequency(AppContext* context, int32_t channel);
uint32_t GetSoundFrequency(AppContext* context, int32_t kind, uintptr_t id);
int32_t SetChannelFrequency(AppContext* context, int32_t channel, int32_t hz);
int32_t SetSoundFrequency(AppContext* context, int32_t kind, uintptr_t id, int32_t hz);
int32_t GetChannelVolume(AppContext* context, int32_t channel);
int32_t GetSoundVolume(AppContext* context, int32_t kind, uintptr_t id);
int32_t SetChannelVolume(AppContext* context, int32_t channel, int32_t volume);
int32_t SetSoundVolume(AppContext* context, int32_t kind, uintptr_t id, int32_t volume);
int32_t GetChannelPan(AppContext* context, int32_t channel);
int32_t GetSoundPan(AppContext* context, int32_t kind, uintptr_t id);
int32_t SetChannelPan(AppContext* context, int32_t channel, int32_t pan);
int32_t SetSoundPan(AppContext* context, int32_t kind, uintptr_t id, int32_t pan);
int32_t IsChannelPaused(AppContext* context, int32_t channel);
int32_t IsChannelPlaying(AppContext* context, int32_t channel);
int32_t PauseChannel(AppContext* context, int32_t channel);
int32_t ResumeChannel(AppContext* context, int32_t channel);
int32_t StopChannel(AppContext* context, int32_t channel);
int32_t ReserveChannel(AppContext* context, int32_t channel, int32_t flag);
int32_t SetChannelCount(AppContext* context, int32_t count);
int32_t GetSampleVolume(AppContext* context, int32_t kind);
int32_t GetSamplePan(AppContext* context, int32_t kind);
int32_t SetSampleVolume(AppContext* context, int32_t kind, int32_t volume);
int32_t SetSamplePan(AppContext* context, int32_t kind, int32_t pan);

}  // namespace korvex
