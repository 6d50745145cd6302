#include "platform/browser/Text.h"

#include <algorithm>

#include "platform/unicode/Unicode.h"

namespace platform::browser {

std::u16string Utf16(const std::string& s) { return Utf16FromUtf8(s); }

std::string Utf8(const std::u16string& s) { return Utf8FromUtf16(s); }

std::string Utf8(const char16_t* s) { return s ? Utf8(std::u16string(s)) : std::string(); }

BSTR MakeBstr(const std::string& utf8) {
  std::u16string u = Utf16(utf8);
  return SysAllocStringLen(u.data(), static_cast<UINT>(u.size()));
}

std::string FromBstr(const char16_t* text) {
  return text ? Utf8(std::u16string(text, SysStringLen(text))) : std::string();
}

std::string Lower(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return t;
}

std::string Upper(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return t;
}

}  // namespace platform::browser
