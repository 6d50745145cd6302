/*
 * Goes through text byte by byte and escapes what the terminal should not get raw.
 */
#include "file/printable_text.h"

std::string printable_text(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string result;
    for (char byte : text) {
        // A negative char would make c >> 4 a negative index into kHex.
        unsigned char c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7f) {
            result += static_cast<char>(c);
        } else {
            result += "\\x";
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}
