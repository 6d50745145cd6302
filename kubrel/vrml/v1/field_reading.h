#pragma once
// Internal to the VRML 1.0 reader: the token file and number readers the
// field parsers share.

#include "file/number_text.h"
#include "vrml/v1/VrmlFile.h"

#include <cstdint>
#include <string>

namespace vrml1 {

// vrml1::current_token_file; there must be one.
VrmlFile& token_file();

// A number token read into a cleared buffer, converted.
double read_float_number();
int32_t read_int32_number();

// Appends a printf-formatted value; the texts are short numbers.
void append_format(std::string& out, const char* format, ...);

}  // namespace vrml1
