#pragma once
// Internal to the VRML library: the number and IS readers the field parsers
// share.

#include "vrml/VrmlFile.h"

#include <cstdint>

class Field;

// The library's current token file; there must be one.
VrmlFile& token_file();

// The decimal number at the start of text in the manner of atof (sign,
// digits, point, exponent; stops at the first character that does not fit):
// "0x10" gives 0, "" gives 0; "inf" and "nan" are no numbers.
double decimal_value(const char* text);
// "0x" followed by hexadecimal digits (saturating at 0xFFFFFFFF, read as a
// 32-bit pattern), else a decimal integer in the manner of atoi saturating
// at the ends of the int32 range.
int32_t int32_value(const char* text);

// read_number into a cleared buffer, so the end of the input gives "".
void read_number_text(char* text);
double read_float_number();
int32_t read_int32_number();

// Whether the value ahead, whose first character c the caller skipped to,
// is "IS <name>"; nothing is consumed.
bool starts_with_is(VrmlFile& file, int c);

// The token (peeked by the caller) was "IS": consumes it, reads the
// interface name and returns the interface field of the PROTO instance being
// built when it has the wanted type (SFFloat/SFTime and MFFloat/MFTime
// accept each other), else null.
Field* read_is_reference(int wanted_type_id);
