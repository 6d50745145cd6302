#pragma once

#include "vrml/fields/BasicSymbolTable.h"

class Field;

struct Vrml2Symbols
{
    using Field = ::Field;
    static void pause_recording();
    static void resume_recording();
};

using VsExprNode = vrml_symbols::ExprNode<Vrml2Symbols>;
using VsSymbolNode = vrml_symbols::SymbolNode<Vrml2Symbols>;
using VsVariableNode = vrml_symbols::VariableNode<Vrml2Symbols>;
using VsSymbolTable = vrml_symbols::SymbolTable<Vrml2Symbols>;

// Reads an interface name from the current token file and returns the field
// of that entry of the table (clearing its changed flag), or null; a null
// table finds nothing.
Field* interface_lookup(VsSymbolTable* table);
