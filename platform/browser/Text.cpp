/*
 * Converts between the engine's UTF-8 strings and UTF-16 or BSTR text, and changes letter case
 * byte by byte. The conversions ask for the length first, then fill a buffer of that size. Empty
 * input returns early, because the Windows conversion calls treat a zero length as an error.
 */
#include "platform/browser/Text.h"

#include <algorithm>
#include <cstdint>

#include "platform/codepage/CodePage.h"

namespace platform::browser {

std::u16string Utf16(const std::string& s) {
  // Texts of pages stay far below 2 GiB; anything longer is cut there.
  int bytes = static_cast<int>(std::min<size_t>(s.size(), INT32_MAX));
  if (bytes == 0) return {};
  int units = MultiByteToWideChar(CP_UTF8, 0, s.data(), bytes, nullptr, 0);
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), bytes, out.data(), units);
  return out;
}

std::string Utf8(const std::u16string& s) {
  // A UTF-16 unit gives at most three bytes, so a quarter of INT32_MAX units keeps the byte count
  // within an int.
  int units = static_cast<int>(std::min<size_t>(s.size(), INT32_MAX / 4));
  if (units == 0) return {};
  int bytes = WideCharToMultiByte(CP_UTF8, 0, s.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string Utf8(const char16_t* s) { return s ? Utf8(std::u16string(s)) : std::string(); }

BSTR MakeBstr(const std::string& utf8) {
  std::u16string u = Utf16(utf8);
  return SysAllocStringLen(u.data(), static_cast<UINT>(u.size()));
}

std::string FromBstr(const char16_t* text) {
  // The BSTR's own length is used, so embedded null characters survive.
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
