#pragma once

#include "vrml/fields/BasicSymbolTable.h"

#include "vrml/fields/shared_symbol_classes.inc"

// Reads an interface name from the current token file and returns the field
// of that entry of the table (clearing its changed flag), or null; a null
// table finds nothing.
Field* interface_lookup(VsSymbolTable* table);
