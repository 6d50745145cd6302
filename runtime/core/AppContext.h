// The application context record, in field order, as far as the runtime core
// reads it (display mode, palette, banks); the context services complete it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/SlotList.h"

namespace korvex {
struct SharedPalette;
}
struct BankTable;
class cBufferSurface;
namespace platform {
struct IDirectDraw4;
}

inline constexpr int kSoundChannelCount = 32;

// One sound channel (numbered 1-32 outside).
struct SoundChannel {
  int32_t sample;     // bank entry number playing, or 0
  char* name;         // heap copy of the file name played, or null
  uint32_t flags;     // play flags in the low 16 bits; 0x10000 reserved
  void* sound;        // the sound object playing, or null
  int32_t volume;     // 0..100
  int32_t pan;        // -100..100
  int32_t frequency;  // Hz; 0: the sound's own rate
};

// The music of a context.
struct MusicState {
  uint32_t device;        // MCI device id; 0xFFFFFFFF when none is open
  uintptr_t id;           // bank entry number or the caller's name pointer
  uint32_t flags;
  platform::HWND notify;  // notification window
  int32_t loops;
  int32_t paused;
  uint32_t position;      // saved at pause
  void* name;             // heap copy of a named music's file name
};

inline constexpr int kBankTableCount = 6;

struct AppContext {
  platform::HINSTANCE instance;
  uint16_t mode_word;     // DisplayMode in bits 0-3; 0x10 driver module, 0x80 its older kind
  uint16_t state_flags;   // bit 0: being freed
  int32_t black_substitute;
  korvex::SharedPalette* palette;  // one reference held; null until set
  BankTable* banks[kBankTableCount];  // images, sounds, masks 1, masks 2, cached surfaces, fonts
  uint32_t further[2];
  cBufferSurface* back_buffer;  // null when it could not be made: users check
  int32_t sample_volume;        // 0..100
  int32_t sample_pan;           // -100..100
  int32_t channel_count;        // channels in use, 1..32
  SoundChannel channels[kSoundChannelCount];
  MusicState music;
  SlotList windows;                    // AppWindow records in creation order
  platform::IDirectDraw4* direct_draw;  // for vertical-blank waits; null until asked
};
static_assert(offsetof(AppContext, mode_word) == 8 && offsetof(AppContext, black_substitute) == 12 &&
              offsetof(AppContext, palette) == 16 && offsetof(AppContext, banks) == 24 &&
              offsetof(AppContext, further) == 72 && offsetof(AppContext, back_buffer) == 80 &&
              offsetof(AppContext, sample_volume) == 88 && offsetof(AppContext, channels) == 104);
static_assert(sizeof(SoundChannel) == 48 && sizeof(MusicState) == 56);

namespace korvex {

inline int32_t ContextMode(const AppContext* context) { return context ? context->mode_word & 0x0F : 0; }

}  // namespace korvex
