#pragma once

// Expression roots, symbols and symbol tables, written once for both field
// families (VRML 2.0 and VRML 1.0). A family (Family below) supplies its
// Field class and the recording switch of its current token file.

#include "file/Datafile.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace vrml_symbols {

// A field family: its Field class, and its current token file (null when
// there is none), whose recording pauses while a table is copied.
template <class FieldClass, Datafile* (*current_file)()>
struct Family {
    using Field = FieldClass;
    static void pause_recording()
    {
        if (Datafile* file = current_file())
            file->pause_recording();
    }
    static void resume_recording()
    {
        if (Datafile* file = current_file())
            file->resume_recording();
    }
};

// Root of the expression nodes; symbols derive from it.
template <class Family>
class ExprNode
{
public:
    using Field = typename Family::Field;

    virtual ~ExprNode() {}

    virtual Field* evaluate()
    {
        std::cerr << "Error: called VsExprNode's evaluate function" << std::endl;
        return nullptr;
    }

    // Expression kind; 0 for the root.
    virtual int kind() const { return 0; }
};

// An operator with its operands. Prefix forms have the constant 0 on the
// left; postfix ++ and -- have no right operand. Each language's class
// evaluates it and frees the operands it owns.
template <class Family>
class OperatorNode : public ExprNode<Family>
{
public:
    using Expr = ExprNode<Family>;

    Expr* left;   // owned unless a symbol
    Expr* right;  // likewise; null for postfix ++ and --
    char op[5];   // "+", ">>=", ">>>=", ... (cut to 4 characters)

    OperatorNode(Expr* l, const char* text, Expr* r) : left(l), right(r)
    {
        size_t length = strnlen(text, sizeof op - 1);
        std::memcpy(op, text, length);
        op[length] = 0;
    }
    OperatorNode(const OperatorNode&) = delete;
    OperatorNode& operator=(const OperatorNode&) = delete;
};

// A named symbol of a symbol table.
template <class Family>
class SymbolNode : public ExprNode<Family>
{
public:
    using Field = typename Family::Field;

    char* name = nullptr;  // owned copy

    SymbolNode() = default;
    SymbolNode(const SymbolNode&) = delete;
    SymbolNode& operator=(const SymbolNode&) = delete;
    ~SymbolNode() override { delete[] name; }

    int kind() const override { return 3; }

    virtual SymbolNode* create_copy() const
    {
        std::cerr << "Error: called VsSymbolNode's create_copy function" << std::endl;
        return nullptr;
    }

    virtual Field* get_field_p() const
    {
        std::cerr << "Error: called VsSymbolNode's get_field_p function" << std::endl;
        return nullptr;
    }

    virtual int get_field_type() const
    {
        std::cerr << "Error: called VsSymbolNode's get_field_type function" << std::endl;
        return 3;
    }

    // The name and a blank on standard output.
    virtual void print() const { std::cout << (name ? name : "") << " "; }

    void set_name(const char* text)
    {
        delete[] name;
        name = nullptr;
        if (text) {
            size_t length = std::strlen(text);
            name = new char[length + 1];
            std::memcpy(name, text, length + 1);
        }
    }
};

// A name with a field and a field kind: an entry of a node's field table, a
// script variable or a declaration.
template <class Family>
class VariableNode : public SymbolNode<Family>
{
public:
    using Field = typename Family::Field;
    using Symbol = SymbolNode<Family>;

    Field* field = nullptr;
    int field_kind = 3;
    int changed = 0;
    // A node's own fields are members of the node: entries made for them
    // only point at them. Every other entry owns its field.
    bool owns_field = true;

    VariableNode() = default;
    explicit VariableNode(const char* text) { this->set_name(text); }

    // Takes the field without copying it; owns_field tells who deletes it.
    VariableNode(const char* text, Field* f, int kind, bool owns = true)
        : field(f), field_kind(kind), owns_field(owns)
    {
        this->set_name(text);
    }

    // Name, a copy of the source's field and its kind.
    explicit VariableNode(const Symbol& source)
    {
        this->set_name(source.name);
        if (Field* f = source.get_field_p())
            field = f->create_copy();
        field_kind = source.get_field_type();
    }

    ~VariableNode() override
    {
        if (owns_field)
            delete field;
    }

    Field* evaluate() override { return field; }
    int kind() const override { return 9; }
    Symbol* create_copy() const override { return new VariableNode(*static_cast<const Symbol*>(this)); }
    Field* get_field_p() const override { return field; }
    int get_field_type() const override { return field_kind; }

    // "<type> <name> [<value text, at most 128 characters>]" and an end of line.
    void print() const override
    {
        const size_t kTextLimit = 64999;
        const size_t kShown = 128;
        std::string text;
        if (field)
            field->to_string(text);
        if (text.size() > kTextLimit)
            text.resize(kTextLimit);
        std::cout << (field ? field->type_name() : "(no field)") << " "
                  << (this->name ? this->name : "") << " "
                  << "[" << text.substr(0, kShown) << "]" << std::endl;
    }
};

// Named symbols in insertion order with a stack of saved sizes for scopes.
// Lookups go from the newest entry back. The table never deletes entries.
template <class Family>
class SymbolTable
{
public:
    using Symbol = SymbolNode<Family>;

    std::vector<Symbol*> entries;
    std::vector<int> saved_sizes;
    std::string cache_name;
    int cache_index = -1;
    // When set, a find of the cached name continues below the cached entry.
    int repeat_lookup = 0;

    SymbolTable() = default;

    // Copies of the source's entries (each through its create_copy), with
    // the current token file's recording paused meanwhile.
    SymbolTable(const SymbolTable& source)
    {
        Family::pause_recording();
        try {
            for (const Symbol* entry : source.entries)
                add(entry->create_copy());
        } catch (...) {
            // A copy refused part way (a scene too large) leaves nothing behind.
            for (Symbol* entry : entries)
                delete entry;
            Family::resume_recording();
            throw;
        }
        Family::resume_recording();
    }

    SymbolTable& operator=(const SymbolTable&) = delete;
    ~SymbolTable() {}

    void add(Symbol* entry) { entries.push_back(entry); }

    // Index of the newest entry of that name, -1 when none.
    int index_of(const char* text) const
    {
        for (int i = size() - 1; i >= 0; i--)
            if (entries[i]->name && std::strcmp(entries[i]->name, text) == 0)
                return i;
        return -1;
    }

    // The newest entry of that name, or null.
    Symbol* find(const char* text)
    {
        int start = size() - 1;
        if (repeat_lookup && cache_name == text)
            start = cache_index - 1;
        for (int i = start; i >= 0; i--) {
            if (entries[i]->name && std::strcmp(entries[i]->name, text) == 0) {
                cache_name = text;
                cache_index = i;
                return entries[i];
            }
        }
        return nullptr;
    }

    void store_state() { saved_sizes.push_back(size()); }

    // Drops (without deleting) the entries added since the newest store_state.
    void restore_state()
    {
        if (saved_sizes.empty()) {
            std::cout << "Error: VsSymbolTable::restore_state called before store_state"
                      << std::endl;
            return;
        }
        size_t n = static_cast<size_t>(saved_sizes.back());
        if (entries.size() > n)
            entries.resize(n);
        saved_sizes.pop_back();
    }

    void print() const
    {
        for (int i = 0; i < size(); i++) {
            std::cout << i << ": ";
            entries[i]->print();
        }
    }

    void reset_cache()
    {
        cache_name.clear();
        cache_index = -1;
    }

    int size() const { return static_cast<int>(entries.size()); }
    Symbol* entry(int index) const { return entries[index]; }
};

}  // namespace vrml_symbols
