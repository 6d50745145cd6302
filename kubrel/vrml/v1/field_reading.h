#pragma once
// Internal to the VRML 1.0 reader: the token file and number readers the
// field parsers share.

#include "vrml/v1/VrmlFile.h"

#include <cstdint>
#include <string>

namespace vrml1 {

// vrml1::current_token_file; there must be one.
VrmlFile& token_file();

// The longest decimal prefix of text (sign, digits, point, exponent) as a
// double: "0x10" gives 0, "" gives 0; "inf" and "nan" are no numbers.
double decimal_value(const char* text);
// "0x" and hexadecimal digits (a 32-bit pattern saturating at 0xFFFFFFFF),
// else a decimal integer in the manner of atoi saturating at the int32 ends.
int32_t int32_value(const char* text);

// A number token read into a cleared buffer, converted.
double read_float_number();
int32_t read_int32_number();

// Appends a printf-formatted value; the texts are short numbers.
void append_format(std::string& out, const char* format, ...);

}  // namespace vrml1
