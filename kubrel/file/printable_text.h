#pragma once

#include <string>
#include <string_view>

// Text from a file or an argument, for the terminal: printable ASCII stays,
// other bytes become \xNN (two lower-case hex digits), so that no byte read
// can drive the terminal. Plain text comes out unchanged.
std::string printable_text(std::string_view text);
// The same for a C string; null prints as nothing.
inline std::string printable_text(const char* text)
{
    return printable_text(text ? std::string_view(text) : std::string_view());
}
