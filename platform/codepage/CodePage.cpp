/*
 * Converts text between code-page bytes and UTF-16, with hand-written coders for the UTF-8 pages
 * and iconv for the rest. Both public converters follow one path: check the arguments, settle the
 * input length, build the complete result in a temporary string, then measure or copy it. Building
 * first lets a result that does not fit leave the caller's buffer untouched. No state is kept
 * between calls; an iconv handle is opened and closed within one call.
 */
#include "platform/codepage/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

bool is_utf8(UINT code_page) { return code_page == CP_ACP || code_page == CP_UTF8; }

// Page 1252 becomes "CP1252"; the largest 32-bit number gives 12 characters, so 16 hold it with
// its NUL. Naming UTF-16LE rather than plain UTF-16 fixes the byte order and keeps a byte order
// mark out of the output.
iconv_t open_iconv(UINT code_page, bool to_wide) {
  char name[16];
  snprintf(name, sizeof name, "CP%u", code_page);
  return to_wide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
}

// UTF-8 decoding with U+FFFD for every byte that starts no valid sequence.
std::u16string utf8_to_utf16(const unsigned char* s, size_t n) {
  std::u16string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    unsigned need = 0, cp = 0, min = 0;
    if (c < 0x80) { out.push_back(char16_t(c)); ++i; continue; }
    if ((c & 0xE0) == 0xC0) { need = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { need = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { need = 3; cp = c & 0x07; min = 0x10000; }
    // A sequence cut off by the end still passes here when i + need equals n; the bound test in
    // the loop then rejects it before reading past the input. A stray continuation byte has need 0
    // and fails at once.
    bool ok = need > 0 && i + need < n + 1;
    for (unsigned k = 1; ok && k <= need; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (s[i + k] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below 0x80. Stepping one byte instead of the
    // whole sequence keeps a valid character that follows a bad lead byte, so C0 80 gives two
    // U+FFFD.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += need + 1;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: its high ten bits, 0x3D, give D83D and its low ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

void put_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | cp >> 6));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | cp >> 12));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | cp >> 18));
    out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::string utf16_to_utf8(const char16_t* s, size_t n) {
  std::string out;
  // A unit needs at most three bytes, and a surrogate pair four for its two units, so the string
  // never has to grow.
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    unsigned c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    put_utf8(out, c);
  }
  return out;
}

// One iconv pass; an input unit that does not convert becomes `replacement`
// (UTF-16LE bytes or code-page bytes) and is skipped.
bool iconv_all(iconv_t cd, const char* in, size_t in_bytes, size_t unit,
               const std::string& replacement, std::string& out) {
  char buffer[256];
  char* src = const_cast<char*>(in);
  size_t left = in_bytes;
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    // iconv moves src and left past what it converted even when it then stops with an error, so
    // the output is appended before the result is examined.
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, size_t(dst - buffer));
    if (r != size_t(-1)) continue;
    // A full buffer is no failure: the next round goes on from src with the buffer empty again.
    if (errno == E2BIG) continue;
    // EILSEQ marks input that does not convert, EINVAL a character cut off at the end; both are
    // replaced. Other errors abandon the conversion.
    if (errno != EILSEQ && errno != EINVAL) return false;
    out += replacement;
    size_t skip = left < unit ? left : unit;
    // A surrogate pair is one character: one replacement for both units.
    if (unit == 2 && left >= 4) {
      const unsigned hi = uint8_t(src[0]) | uint8_t(src[1]) << 8;
      const unsigned lo = uint8_t(src[2]) | uint8_t(src[3]) << 8;
      if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000) skip = 4;
    }
    src += skip;
    left -= skip;
  }
  return true;
}

}  // namespace

BOOL IsValidCodePage(UINT code_page) {
  if (is_utf8(code_page)) return TRUE;
  iconv_t cd = open_iconv(code_page, true);
  if (cd == iconv_t(-1)) return FALSE;
  iconv_close(cd);
  return TRUE;
}

int MultiByteToWideChar(UINT code_page, DWORD, const char* src, int src_bytes, WCHAR* dst,
                        int dst_chars) {
  if (!src || src_bytes < -1 || dst_chars < 0) return 0;
  const size_t n = src_bytes == -1 ? strlen(src) + 1 : size_t(src_bytes);
  std::u16string wide;
  if (is_utf8(code_page)) {
    wide = utf8_to_utf16(reinterpret_cast<const unsigned char*>(src), n);
  } else {
    iconv_t cd = open_iconv(code_page, true);
    if (cd == iconv_t(-1)) return 0;
    std::string bytes;
    // FD FF is U+FFFD with its low byte first, matching the UTF-16LE output.
    const bool ok = iconv_all(cd, src, n, 1, std::string("\xFD\xFF", 2), bytes);
    iconv_close(cd);
    if (!ok) return 0;
    wide.resize(bytes.size() / 2);
    for (size_t i = 0; i < wide.size(); ++i)
      wide[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  }
  if (wide.size() > size_t(INT32_MAX)) return 0;
  if (dst_chars == 0) return int(wide.size());
  if (!dst || wide.size() > size_t(dst_chars)) return 0;
  // No terminator is added: the result ends in NUL only if the source length covered one.
  memcpy(dst, wide.data(), wide.size() * sizeof(WCHAR));
  return int(wide.size());
}

int WideCharToMultiByte(UINT code_page, DWORD, const WCHAR* src, int src_chars, char* dst,
                        int dst_bytes, const char*, BOOL*) {
  if (!src || src_chars < -1 || dst_bytes < 0) return 0;
  size_t n = size_t(src_chars);
  if (src_chars == -1) {
    n = 0;
    while (src[n]) ++n;
    ++n;
  }
  std::string bytes;
  if (is_utf8(code_page)) {
    bytes = utf16_to_utf8(src, n);
  } else {
    iconv_t cd = open_iconv(code_page, false);
    if (cd == iconv_t(-1)) return 0;
    // Splitting each unit low byte first gives iconv UTF-16LE whatever the host's byte order:
    // U+20AC becomes AC 20.
    std::string le(n * 2, '\0');
    for (size_t i = 0; i < n; ++i) {
      le[2 * i] = char(src[i] & 0xFF);
      le[2 * i + 1] = char(src[i] >> 8);
    }
    const bool ok = iconv_all(cd, le.data(), le.size(), 2, "?", bytes);
    iconv_close(cd);
    if (!ok) return 0;
  }
  if (bytes.size() > size_t(INT32_MAX)) return 0;
  if (dst_bytes == 0) return int(bytes.size());
  if (!dst || bytes.size() > size_t(dst_bytes)) return 0;
  memcpy(dst, bytes.data(), bytes.size());
  return int(bytes.size());
}

}  // namespace platform
