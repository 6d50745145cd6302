/*
 * Converts between UTF-16 and a code page in two ways. WideToAnsi and AnsiToWide return heap
 * blocks that the caller releases with FreeConvertedString, and take -1 to mean the shared
 * conversion page. The Fixed pair writes into the caller's buffer, cuts at a character boundary,
 * adds the NUL and uses the page exactly as given. The shared page and the wide-call flag are
 * process-wide atomics, both starting at 0.
 */
#include "WideText.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/codepage/CodePage.h"
#include "platform/modules/Modules.h"
#include "runtime/core/Memory.h"

namespace korvex {
namespace {
std::atomic<int32_t> g_wide_api{0};
std::atomic<uint32_t> g_code_page{0};

uint32_t resolve(int32_t code_page) {
  return code_page == -1 ? g_code_page.load() : uint32_t(code_page);
}

// The limit is tested before s[n] is read, so a field filled to its end without a NUL is not
// overrun; a negative max means no limit.
size_t bounded_length(const char* s, int32_t max) {
  size_t n = 0;
  while ((max < 0 || n < size_t(max)) && s[n]) ++n;
  return n;
}
size_t bounded_length(const char16_t* s, int32_t max) {
  size_t n = 0;
  while ((max < 0 || n < size_t(max)) && s[n]) ++n;
  return n;
}

bool is_utf8_code_page(uint32_t cp) { return cp == platform::CP_ACP || cp == platform::CP_UTF8; }
}  // namespace

int32_t GetWideApiAvailable() { return g_wide_api.load(); }

int32_t DetectWideApi() {
  platform::OSVERSIONINFOW info{};
  // GetVersionExW rejects a record whose size field is not set.
  info.dwOSVersionInfoSize = sizeof info;
  const int32_t ok = platform::GetVersionExW(&info) ? 1 : 0;
  g_wide_api = ok;
  return ok;
}

uint32_t GetConversionCodePage() { return g_code_page.load(); }

// Returns the previous page, so a caller can restore it later.
uint32_t SetConversionCodePage(uint32_t code_page) { return g_code_page.exchange(code_page); }

char* WideToAnsi(const char16_t* wide, int32_t code_page) {
  if (!wide) return nullptr;
  const uint32_t cp = resolve(code_page);
  const size_t length = bounded_length(wide, -1);
  // 3 bytes per character holds UTF-8 (a surrogate pair gives 4 bytes for
  // two characters); other code pages may need up to 4 per character.
  const uint64_t room = uint64_t(length + 1) * (is_utf8_code_page(cp) ? 3 : 4);
  if (room > 0xFFFFFFFFu || length + 1 > size_t(INT32_MAX)) return nullptr;
  void* block = nullptr;
  if (!MemAlloc(uint32_t(room), &block)) return nullptr;
  const int n = platform::WideCharToMultiByte(cp, 0, wide, int(length + 1), static_cast<char*>(block),
                                              int(room), nullptr, nullptr);
  // The NUL is converted too, so even an empty text gives a nonzero count and 0 can only mean
  // failure.
  if (n == 0) {
    FreeAndNull(&block);
    return nullptr;
  }
  return static_cast<char*>(block);
}

char16_t* AnsiToWide(const char* ansi, int32_t code_page) {
  if (!ansi) return nullptr;
  const uint32_t cp = resolve(code_page);
  const size_t length = bounded_length(ansi, -1);
  const uint64_t room = uint64_t(length + 1) * sizeof(char16_t);
  if (room > 0xFFFFFFFFu) return nullptr;
  void* block = nullptr;
  if (!MemAlloc(uint32_t(room), &block)) return nullptr;
  const int n = platform::MultiByteToWideChar(cp, 0, ansi, int(length + 1), static_cast<char16_t*>(block),
                                              int(length + 1));
  if (n == 0) {
    FreeAndNull(&block);
    return nullptr;
  }
  return static_cast<char16_t*>(block);
}

// Only the local copy of the pointer is nulled; the caller's own still holds the old address.
void FreeConvertedString(void* text) { FreeAndNull(&text); }

int32_t AnsiToWideFixed(char16_t* dst, int32_t dst_size, const char* src, int32_t src_max,
                        uint32_t code_page) {
  if (!dst || dst_size < 1) return 0;
  dst[0] = 0;
  if (!src) return 0;
  const size_t length = bounded_length(src, src_max);
  const int need = platform::MultiByteToWideChar(code_page, 0, src, int(length), nullptr, 0);
  if (need <= 0) return 0;
  // Converted whole and cut afterwards, because the platform call fails instead of truncating when
  // the output is too small.
  std::u16string wide(size_t(need), u'\0');
  platform::MultiByteToWideChar(code_page, 0, src, int(length), wide.data(), need);
  size_t keep = wide.size();
  if (keep > size_t(dst_size - 1)) {
    // With dst_size 4 and the units a, b, high, low, keep starts at 3, ends on the high half and
    // drops to 2.
    keep = size_t(dst_size - 1);
    // Never keep half of a surrogate pair.
    if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] < 0xDC00) --keep;
  }
  memcpy(dst, wide.data(), keep * sizeof(char16_t));
  dst[keep] = 0;
  return int32_t(keep);
}

int32_t WideToAnsiFixed(char* dst, int32_t dst_size, const char16_t* src, int32_t src_max,
                        uint32_t code_page) {
  if (!dst || dst_size < 1) return 0;
  dst[0] = 0;
  if (!src) return 0;
  const size_t length = bounded_length(src, src_max);
  std::string bytes;
  // Convert character by character so a cut never splits one.
  size_t i = 0;
  while (i < length) {
    const size_t units =
        (src[i] >= 0xD800 && src[i] < 0xDC00 && i + 1 < length && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000) ? 2 : 1;
    char one[16];
    const int n = platform::WideCharToMultiByte(code_page, 0, src + i, int(units), one, sizeof one, nullptr, nullptr);
    // A failed character discards everything gathered so far; dst is still the empty text set at
    // the start.
    if (n <= 0) return 0;
    // For "ab" and two euro signs in UTF-8 with dst_size 6, the first euro brings the total to 5
    // bytes and the second would need 8, so 5 is returned.
    if (bytes.size() + size_t(n) > size_t(dst_size - 1)) break;
    bytes.append(one, size_t(n));
    i += units;
  }
  memcpy(dst, bytes.data(), bytes.size());
  dst[bytes.size()] = 0;
  return int32_t(bytes.size());
}

}  // namespace korvex
