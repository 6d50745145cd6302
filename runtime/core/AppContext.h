// The application context record, in field order, as far as the runtime core
// reads it (display mode, palette, banks); the context services complete it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

namespace korvex {
struct SharedPalette;
}
struct BankTable;
class cBufferSurface;

inline constexpr int kBankTableCount = 6;

struct AppContext {
  platform::HINSTANCE instance;
  uint16_t mode_word;     // DisplayMode in bits 0-3; 0x10 driver module, 0x80 its older kind
  uint16_t state_flags;   // bit 0: being freed
  int32_t black_substitute;
  korvex::SharedPalette* palette;  // one reference held; null until set
  BankTable* banks[kBankTableCount];  // images, sounds, masks 1, masks 2, cached surfaces, fonts
  uint32_t further[2];
  cBufferSurface* back_buffer;
};
static_assert(offsetof(AppContext, mode_word) == 8 && offsetof(AppContext, black_substitute) == 12 &&
              offsetof(AppContext, palette) == 16 && offsetof(AppContext, banks) == 24 &&
              offsetof(AppContext, further) == 72 && offsetof(AppContext, back_buffer) == 80);

namespace korvex {

inline int32_t ContextMode(const AppContext* context) { return context ? context->mode_word & 0x0F : 0; }

}  // namespace korvex
