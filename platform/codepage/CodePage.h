// Code pages: the ANSI code page is UTF-8; 1252 and the others go through iconv.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr UINT CP_ACP = 0;       // the system ANSI code page: UTF-8 here
constexpr UINT CP_UTF8 = 65001;

// TRUE when conversions with this code page work.
BOOL IsValidCodePage(UINT code_page);

// Convert `src_bytes` bytes (-1: through the NUL, which is then converted too)
// into UTF-16. dst_chars 0: returns the characters needed and writes nothing.
// Returns the characters written; 0 for an unknown code page or when the
// result does not fit (then nothing is written). Bytes that do not decode
// become U+FFFD.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* src, int src_bytes,
                        WCHAR* dst, int dst_chars);
// The reverse. Characters the code page lacks become '?' (UTF-8 has them all;
// unpaired surrogates become U+FFFD there). default_char and used_default
// are accepted and ignored.
int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* src, int src_chars,
                        char* dst, int dst_bytes, const char* default_char,
                        BOOL* used_default);

}  // namespace platform
