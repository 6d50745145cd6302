#pragma once
// The VrmlScript parser: builds statements and expression trees straight
// from a program's token file, resolving names in the library's current
// symbol table (vrml_state().current_symbol_table) once, at parse time.
//
// ALGORITHM: recursive descent for statements, precedence climbing for
// binary operators (all left-associative, assignments included), prefix
// operators binding tighter than any binary one. Errors are reported with
// the token file's location and parsing goes on, mostly after skipping to
// the next ';'. Nesting deeper than kMaxNesting (statements inside
// statements, parentheses, operands of operands) is refused: the message is
// written once and the rest of the text is skipped, so no script can make
// the parser, the evaluator or the destructors recurse without bound.

#include "vrml/script/VsStatements.h"

class Tokenfile;
class VsFunctionCallNode;
class VsFunctionNode;

// The deepest nesting of statements and of expressions a script may have.
const int kMaxNesting = 100;

// The 47 special tokens of VrmlScript, one Tokenfile::special_entry_size
// entry each, ended by an empty entry.
extern const char kVsSpecialTokens[48][64];

// Position of the token in the binary operator table, -1 when none.
int binary_operator_index(const char* token);
// TRUE, true, FALSE, false, or digits (the second may be x or X).
int is_literal_token(const char* token);
int is_identifier_token(const char* token);

class VsParser
{
public:
    // The file must be the current token file while parsing (string
    // literals read through it).
    explicit VsParser(Tokenfile& file);

    Tokenfile& file() { return file_; }
    VsSymbolTable& symbols();
    // Whether nesting was refused; everything after it is skipped.
    bool abandoned() const { return abandoned_; }

    // The location line and the message on standard output.
    void report(const char* message);
    // Tokenfile::expect_token, quiet once parsing was abandoned.
    int expect(const char* token);
    // The next character after separators and comments, unread.
    int next_char();
    void peek(char* token);
    void read(char* token);

    void parse_function_definition(VsFunctionNode* function);
    void parse_parameter_list(VsFunctionNode* function);
    void parse_statement_list(VsStatementList& list);
    void parse_expression(VsExprNode*& holder);
    VsExprNode* parse_binary_expression(int minimum_precedence);
    VsExprNode* parse_primary_expression();
    void parse_argument_list(VsFunctionCallNode* call);

    // Counts one level of nesting for as long as it lives.
    class Level
    {
    public:
        explicit Level(VsParser& parser);
        ~Level() { parser_.nesting_--; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        bool too_deep() const { return too_deep_; }

    private:
        VsParser& parser_;
        bool too_deep_;
    };

    // Refuses an expression tree deeper than the bound: deletes it and
    // abandons; otherwise returns it.
    VsExprNode* bounded(VsExprNode* expression);

private:
    void abandon();
    VsStatement* new_statement(const char* token);
    VsExprNode* parse_identifier();

    Tokenfile& file_;
    int nesting_ = 0;
    bool abandoned_ = false;
};
