#pragma once
// Internal to the VRML library: the number and IS readers the field parsers
// share.

#include "file/number_text.h"
#include "vrml/fields/VrmlFile.h"

#include <cstdint>

class Field;

// The library's current token file; there must be one.
VrmlFile& token_file();

// Whether the value ahead, whose first character c the caller skipped to,
// is "IS <name>"; nothing is consumed.
bool starts_with_is(VrmlFile& file, int c);

// The token (peeked by the caller) was "IS": consumes it, reads the
// interface name and returns the interface field of the PROTO instance being
// built when it has the wanted type (SFFloat/SFTime and MFFloat/MFTime
// accept each other), else null.
Field* read_is_reference(int wanted_type_id);
