#include "file/number_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

double decimal_value(const char* text)
{
    // Take the longest prefix of the decimal grammar, then convert only that.
    const char* p = text;
    if (*p == '+' || *p == '-')
        p++;
    const char* digits = p;
    while (is_digit(*p))
        p++;
    bool any = p > digits;
    if (*p == '.') {
        p++;
        const char* fraction = p;
        while (is_digit(*p))
            p++;
        any = any || p > fraction;
    }
    if (!any)
        return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            e++;
        if (is_digit(*e)) {
            while (is_digit(*e))
                e++;
            p = e;
        }
    }
    // from_chars takes no '+'; what it cannot take whole (a range error)
    // goes to strtod, so the value is strtod's either way.
    const char* first = *text == '+' ? text + 1 : text;
    double value;
    auto [stop, error] = std::from_chars(first, p, value);
    if (error == std::errc() && stop == p)
        return value;
    std::string number(text, p - text);
    return std::strtod(number.c_str(), nullptr);
}

int32_t int32_value(const char* text)
{
    if (text[0] == '0' && text[1] == 'x') {
        uint64_t value = 0;
        for (const char* p = text + 2; hex_digit(*p) >= 0; p++) {
            value = value * 16 + hex_digit(*p);
            if (value > 0xFFFFFFFFu)
                value = 0xFFFFFFFFu;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; is_digit(*p); p++) {
        value = value * 10 + (*p - '0');
        if (value > limit)
            value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// from_chars rounds correctly, as the C library does; whatever it does not
// take whole (hexadecimal, a cut exponent, a range error) goes the slow way.
template <typename T, typename Slow>
T whole_token_value(const char* text, Slow slow)
{
    const char* end = text + std::strlen(text);
    // A '+' before a digit or point reads as without it.
    const char* first = text[0] == '+' && (is_digit(text[1]) || text[1] == '.') ? text + 1 : text;
    T value;
    auto [stop, error] = std::from_chars(first, end, value);
    if (error == std::errc() && stop == end)
        return value;
    return slow(text);
}

}  // namespace

double atof_value(const char* text)
{
    return whole_token_value<double>(text, [](const char* t) { return std::atof(t); });
}

int64_t strtoll_value(const char* text)
{
    return whole_token_value<int64_t>(text, [](const char* t) { return int64_t(std::strtoll(t, nullptr, 10)); });
}
