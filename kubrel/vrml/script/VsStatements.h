#pragma once
// VrmlScript statements and functions. A statement's evaluate returns null
// to go on with the next statement; a value means a return ran, and it ends
// every enclosing list up to the function.

#include "vrml/fields/VsSymbolTable.h"

#include <vector>

class Field;
class VsParser;
class VsStatement;

using VsStatementList = std::vector<VsStatement*>;  // owned, source order

// Runs the statements in order; the first value ends the list and is its
// result. Stops (null) when the script's step budget is spent.
Field* run_statement_list(const VsStatementList& list);
void delete_statement_list(VsStatementList& list);

class VsStatement
{
public:
    VsStatement() = default;
    VsStatement(const VsStatement&) = delete;
    VsStatement& operator=(const VsStatement&) = delete;
    virtual ~VsStatement();
    // Reads the statement's own syntax; the root reads nothing.
    virtual void parse(VsParser& parser);
    virtual Field* evaluate();
};

class VsExprStatement : public VsStatement
{
public:
    VsExprNode* expression = nullptr;  // owned unless a symbol; may be null

    ~VsExprStatement() override;
    void parse(VsParser& parser) override;
    Field* evaluate() override;
};

class VsIfStatement : public VsStatement
{
public:
    VsExprNode* condition = nullptr;
    VsStatementList then_list;
    VsStatementList else_list;

    ~VsIfStatement() override;
    void parse(VsParser& parser) override;
    Field* evaluate() override;
};

class VsForStatement : public VsStatement
{
public:
    VsExprStatement initialisation;
    VsExprNode* condition = nullptr;
    VsExprStatement increment;
    VsStatementList body;

    ~VsForStatement() override;
    void parse(VsParser& parser) override;
    Field* evaluate() override;
};

class VsWhileStatement : public VsStatement
{
public:
    VsExprNode* condition = nullptr;
    VsStatementList body;

    ~VsWhileStatement() override;
    void parse(VsParser& parser) override;
    Field* evaluate() override;
};

// "VrmlScript Debug: " and the value's text (63 characters at most).
class VsDebugStatement : public VsStatement
{
public:
    VsExprNode* expression = nullptr;

    ~VsDebugStatement() override;
    void parse(VsParser& parser) override;
    Field* evaluate() override;
};

// Without a value (or with a null one) the result is a value-less Field, so
// the return still ends the enclosing lists.
class VsReturnStatement : public VsStatement
{
public:
    VsExprNode* expression = nullptr;

    ~VsReturnStatement() override;
    void parse(VsParser& parser) override;
    Field* evaluate() override;
};

// A script function: parameters, the variables its body uses, statements.
// Parameters refer to the caller's values for the length of a call; the
// bindings they had before come back when it returns, so a recursive call
// leaves the outer call's parameters alone. Variables keep their values
// from one call to the next.
class VsFunctionNode : public VsSymbolNode
{
public:
    VsSymbolTable local_variables;  // owned entries
    VsSymbolTable parameters;       // owned entries, in order
    VsStatementList statements;

    VsFunctionNode() = default;
    ~VsFunctionNode() override;
    int kind() const override { return 4; }
    // A call without arguments.
    Field* evaluate() override;
    // Parameter k takes arguments[k] itself; missing arguments are reported
    // and leave their parameters without a value; extra ones are ignored.
    // Null when the function ended without returning a value, or when calls
    // nest deeper than kMaxCallDepth.
    Field* call(int argument_count, Field** arguments);
};
