#pragma once
// Internal to the VRML library: the token file the field parsers read.

#include "vrml/fields/VrmlFile.h"

// The library's current token file; there must be one.
VrmlFile& token_file();
