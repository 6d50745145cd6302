#pragma once
// UTF-8 / UTF-16 conversions and BSTR helpers of the browser engine, also for
// the code that embeds it.

#include <string>

#include "platform/com/Com.h"

namespace platform::browser {

std::u16string Utf16(const std::string& utf8);
std::string Utf8(const std::u16string& utf16);
std::string Utf8(const char16_t* utf16);  // null is empty
// A new BSTR of the text (null when out of memory).
BSTR MakeBstr(const std::string& utf8);
std::string FromBstr(const char16_t* text);
std::string Lower(std::string text);
std::string Upper(std::string text);

}  // namespace platform::browser
