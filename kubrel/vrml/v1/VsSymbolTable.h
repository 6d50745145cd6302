#pragma once

#include "vrml/fields/BasicSymbolTable.h"

namespace vrml1 {

// Node field tables use the same symbols as VRML 2.0; nothing in VRML 1.0
// sets repeat_lookup.
#include "vrml/fields/shared_symbol_classes.inc"

}  // namespace vrml1
