#pragma once
// Conversions of number tokens (Tokenfile::read_number) that never read
// past what the grammar allows.

#include <cstdint>

// The longest decimal prefix of text (sign, digits, point, exponent) as a
// double in the manner of atof: "0x10" gives 0, "" gives 0; "inf" and "nan"
// are no numbers.
double decimal_value(const char* text);
// "0x" and hexadecimal digits (a 32-bit pattern saturating at 0xFFFFFFFF),
// else a decimal integer in the manner of atoi saturating at the int32 ends.
int32_t int32_value(const char* text);
// Whole-token conversions with the values std::atof and std::strtoll(, 10)
// give, without their cost on plain decimal text.
double atof_value(const char* text);
int64_t strtoll_value(const char* text);
