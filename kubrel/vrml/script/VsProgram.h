#pragma once

#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/VsSymbolTable.h"

#include <memory>
#include <string>

class Field;

// Makes a table the library's current symbol table while it lives; a null
// table puts an empty one of its own in place.
class VsSymbolTableScope
{
public:
    explicit VsSymbolTableScope(VsSymbolTable* table);
    ~VsSymbolTableScope();
    VsSymbolTableScope(const VsSymbolTableScope&) = delete;
    VsSymbolTableScope& operator=(const VsSymbolTableScope&) = delete;

private:
    VsSymbolTable* saved_;
    VsSymbolTable own_;
};

// A compiled VrmlScript: its text, the token file that reads it and its
// functions in definition order. Names resolve against the library's
// current symbol table (a Script node's field table) when compile runs;
// without one the program compiles against an empty outer scope.
class VsProgram
{
public:
    // Keeps its own copy of the text.
    explicit VsProgram(const char* text);
    ~VsProgram();
    VsProgram(const VsProgram&) = delete;
    VsProgram& operator=(const VsProgram&) = delete;

    // "<file name> at line <line>, in script": the name compiler messages
    // give as the file.
    void set_name(const char* file_name, int line);
    // Every top-level piece of text is tried as a function definition;
    // errors are reported and compiling goes on.
    void compile();
    // Runs the named function; the result is dropped. A name the program
    // does not define gets a warning.
    void call(const char* function_name, int argument_count, Field** arguments);

    const std::string& name() const { return name_; }
    VsSymbolTable& functions() { return functions_; }

private:
    std::string text_;
    VrmlFile file_;
    std::string name_;
    VsSymbolTable functions_;  // owns the function nodes
};
