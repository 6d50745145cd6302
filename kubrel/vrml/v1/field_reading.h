#pragma once
// Internal to the VRML 1.0 reader: the token file the field parsers read.

#include "vrml/v1/VrmlFile.h"


namespace vrml1 {

// vrml1::current_token_file; there must be one.
VrmlFile& token_file();

}  // namespace vrml1
