// UTF-8 and UTF-16 conversions for the services that take or give texts in
// both forms. Malformed input becomes U+FFFD; nothing fails.
#pragma once

#include <string>

namespace platform {

std::u16string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const char16_t* utf16, size_t units);
inline std::string Utf8FromUtf16(const std::u16string& utf16) { return Utf8FromUtf16(utf16.data(), utf16.size()); }

}  // namespace platform
