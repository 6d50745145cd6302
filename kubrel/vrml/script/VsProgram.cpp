/*
 * Compiles a script's text into function nodes and runs them by name. compile fills functions_,
 * which owns the nodes, and has to run before call can find anything. Both enter the functions
 * into the current symbol table only between store_state and restore_state, so that the outer
 * table is not left holding them.
 */
#include "vrml/script/VsProgram.h"

#include "vrml/script/VsParser.h"
#include "vrml/script/VsRunState.h"
#include "vrml/script/VsStatements.h"
#include "vrml/scene/vrml_state.h"

#include <iostream>

VsSymbolTableScope::VsSymbolTableScope(VsSymbolTable* table)
    : saved_(vrml_state().current_symbol_table)
{
    // Whoever asks for the current table during this object's life gets one, even if none was set
    // before.
    vrml_state().current_symbol_table = table ? table : &own_;
}

VsSymbolTableScope::~VsSymbolTableScope()
{
    vrml_state().current_symbol_table = saved_;
}

VsProgram::VsProgram(const char* text) : text_(text ? text : "")
{
    file_.set_special_tokens(kVsSpecialTokens[0]);
    file_.separators = " \t\n";
    file_.read_from_string(text_.c_str());
}

VsProgram::~VsProgram()
{
    for (VsSymbolNode* function : functions_.entries)
        delete function;
}

void VsProgram::set_name(const char* file_name, int line)
{
    name_ = std::string(file_name ? file_name : "") + " at line " + std::to_string(line) +
            ", in script";
    file_.set_file_name(name_);
}

void VsProgram::compile()
{
    CurrentTokenFileGuard guard;
    vrml_state().current_token_file = &file_;
    VsSymbolTableScope symbols(vrml_state().current_symbol_table);
    VsSymbolTable& table = *vrml_state().current_symbol_table;
    VsParser parser(file_);
    table.store_state();
    while (file_.skip_separators_and_comments() != 0) {
        auto* function = new VsFunctionNode;
        // Entered before its body is parsed, so that a call to itself inside the body can be
        // resolved.
        table.add(function);
        // Measured with the function already in: if the size is the same afterwards, the function
        // is the last entry and pop_back removes exactly that one before it is deleted.
        const int before = table.size();
        parser.parse_function_definition(function);
        if (!function->name) {
            // Not a definition: it defines nothing.
            if (table.size() == before)
                table.entries.pop_back();
            delete function;
            continue;
        }
        functions_.add(function);
    }
    table.restore_state();
}

void VsProgram::call(const char* function_name, int argument_count, Field** arguments)
{
    auto* function = static_cast<VsFunctionNode*>(functions_.find(function_name));
    if (!function) {
        std::cout << "Warning: attempt to execute a non-existing VrmlScript function: "
                  << function_name << std::endl;
        return;
    }
    VsSymbolTableScope symbols(vrml_state().current_symbol_table);
    VsSymbolTable& table = *vrml_state().current_symbol_table;
    // Holds what the function returns until this method ends; if no other scope is open, its
    // closing also renews the step budget.
    VsValueScope values;
    table.store_state();
    for (VsSymbolNode* f : functions_.entries)
        table.add(f);
    function->call(argument_count, arguments);
    table.restore_state();
}
