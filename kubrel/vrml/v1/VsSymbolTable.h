#pragma once

#include "vrml/fields/BasicSymbolTable.h"

namespace vrml1 {

class Field;

struct Vrml1Symbols
{
    using Field = vrml1::Field;
    static void pause_recording();
    static void resume_recording();
};

// Node field tables use the same symbols as VRML 2.0; nothing in VRML 1.0
// sets repeat_lookup.
using VsExprNode = vrml_symbols::ExprNode<Vrml1Symbols>;
using VsSymbolNode = vrml_symbols::SymbolNode<Vrml1Symbols>;
using VsVariableNode = vrml_symbols::VariableNode<Vrml1Symbols>;
using VsSymbolTable = vrml_symbols::SymbolTable<Vrml1Symbols>;

}  // namespace vrml1
