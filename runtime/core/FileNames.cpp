/*
 * Keeps file names in two forms, ANSI and wide, and makes the missing one from the other on first
 * request. The converted name is stored through the caller's pointer, so later requests return the
 * same text until FreeFileNames ends both.
 */
#include "FileNames.h"

#include <cstring>

#include "runtime/core/Memory.h"
#include "runtime/core/WideText.h"

namespace korvex {
namespace {
template <typename Char>
Char* copy_text(const Char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  // Counted in 64 bits, terminator included, so a size beyond MemAlloc's 32-bit argument is
  // refused instead of cut.
  const uint64_t bytes = uint64_t(n + 1) * sizeof(Char);
  void* copy = nullptr;
  if (bytes > 0xFFFFFFFFu || !MemAlloc(uint32_t(bytes), &copy)) return nullptr;
  memcpy(copy, text, size_t(bytes));
  return static_cast<Char*>(copy);
}
}  // namespace

char* CopyFileName(const char* path) { return path ? copy_text(path) : nullptr; }
char16_t* CopyFileName(const char16_t* path) { return path ? copy_text(path) : nullptr; }

const char16_t* WideNameOf(char16_t** wide, char* const* ansi) {
  if (*wide) return *wide;
  if (!*ansi) return nullptr;
  *wide = AnsiToWide(*ansi, 0);
  return *wide;
}

const char* AnsiNameOf(char** ansi, char16_t* const* wide) {
  if (*ansi) return *ansi;
  if (!*wide) return nullptr;
  char* converted = WideToAnsi(*wide, 0);
  if (!converted) return nullptr;
  size_t units = 0;
  while ((*wide)[units]) ++units;
  ++units;
  const size_t text = strlen(converted) + 1;
  // For the name "ab": 3 ANSI bytes, 3 wide units of 2 bytes and 3 spare bytes make 12.
  const uint64_t room = uint64_t(text) + units * 2 + 3;
  void* block = nullptr;
  if (room <= 0xFFFFFFFFu && MemAlloc(uint32_t(room), &block)) {
    memcpy(block, converted, text);
    // The wide copy follows the ANSI NUL with no alignment, possibly at an odd address, so it is
    // copied as bytes.
    memcpy(static_cast<char*>(block) + text, *wide, units * 2);
    *ansi = static_cast<char*>(block);
  }
  FreeConvertedString(converted);
  return *ansi;
}

void FreeFileNames(char16_t** wide, char** ansi) {
  FreeConvertedString(*wide);
  FreeConvertedString(*ansi);
  *wide = nullptr;
  *ansi = nullptr;
}

}  // namespace korvex
