/*
 * Builds a function's parameters, statements and expression trees while reading tokens one at a
 * time. parse_statement_list creates a statement from its first token and lets that object's parse
 * call back for expressions and nested lists. parse_expression is the entry for a whole expression
 * and reports when none was found; the levels below it pass null up. All levels share the nesting
 * counter and the abandoned flag: once the flag is set the input is used up, and the loops check
 * it so that the calls unwind without further messages.
 */
#include "vrml/script/VsParser.h"

#include "file/Tokenfile.h"
#include "vrml/fields/SFFields.h"
#include "vrml/script/VsBrowserCallNode.h"
#include "vrml/script/VsExprNodes.h"
#include "vrml/script/VsMathCallNode.h"
#include "vrml/scene/vrml_state.h"

#include <cassert>
#include <cstring>
#include <iostream>
#include <string>

const char kVsSpecialTokens[48][64] = {
    "{",  "}",  "(",   ")",  "[",  "]",  ";",  ",",  "-",  "!",  "~",  "=",
    "+=", "-=", "*=",  "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>=", "++",
    "--", "?",  ":",   "==", "!=", "<",  "<=", ">=", ">",  "+",  "*",  "/",
    "%",  "&&", "||",  "&",  "|",  "^",  "<<", ">>", ">>>", "'", ".",  "",
};

namespace {

struct BinaryOperatorEntry {
    const char* token;
    int precedence;
};
// Searched in this order; a higher precedence binds tighter.
const BinaryOperatorEntry kBinaryOperators[] = {
    {"=", 2},   {"+=", 2},  {"-=", 2},  {"*=", 2},  {"/=", 2},  {"%=", 2},   {"&=", 2},  {"|=", 2},
    {"^=", 2},  {"<<=", 2}, {">>=", 2}, {">>>=", 2}, {"==", 9}, {"!=", 9},   {"<", 10},  {"<=", 10},
    {">=", 10}, {">", 10},  {"+", 12},  {"-", 12},  {"*", 13},  {"/", 13},   {"%", 13},  {"&&", 5},
    {"||", 4},  {"&", 8},   {"|", 6},   {"^", 7},   {"<<", 11}, {">>", 11},  {">>>", 11},
};
// binary_operator_index loops to a literal 31, so a row added to the table must change both
// numbers.
static_assert(sizeof(kBinaryOperators) / sizeof(kBinaryOperators[0]) == 31, "31 operators");

// "-" is also a binary operator; which one is meant depends on whether parse_primary_expression or
// parse_binary_expression meets it. A prefix "+" is missing here because it makes no node.
bool is_prefix_operator(const char* t)
{
    return std::strcmp(t, "--") == 0 || std::strcmp(t, "++") == 0 || std::strcmp(t, "-") == 0 ||
           std::strcmp(t, "!") == 0 || std::strcmp(t, "~") == 0;
}

}  // namespace

int binary_operator_index(const char* token)
{
    for (int i = 0; i < 31; i++)
        if (std::strcmp(token, kBinaryOperators[i].token) == 0)
            return i;
    return -1;
}

int is_literal_token(const char* token)
{
    if (std::strcmp(token, "TRUE") == 0 || std::strcmp(token, "true") == 0 ||
        std::strcmp(token, "FALSE") == 0 || std::strcmp(token, "false") == 0)
        return 1;
    // An empty token would pass the loop below without a single test and count as a number.
    if (!token[0])
        return 0;
    for (int i = 0; token[i]; i++) {
        const bool digit = token[i] >= '0' && token[i] <= '9';
        if (!digit && !(i == 1 && (token[i] == 'x' || token[i] == 'X')))
            return 0;
    }
    return 1;
}

int is_identifier_token(const char* token)
{
    if (!Tokenfile::is_identifier_start(static_cast<unsigned char>(token[0])))
        return 0;
    for (int i = 1; token[i]; i++)
        if (!Tokenfile::is_identifier_char(static_cast<unsigned char>(token[i])))
            return 0;
    return 1;
}

VsParser::VsParser(Tokenfile& file) : file_(file) {}

VsSymbolTable& VsParser::symbols()
{
    // A current table must be in place before anything is parsed; VsProgram::compile sees to that
    // with a VsSymbolTableScope.
    VsSymbolTable* table = vrml_state().current_symbol_table;
    assert(table);
    return *table;
}

void VsParser::report(const char* message)
{
    file_.report_location(0);
    std::cout << message << std::endl;
}

int VsParser::expect(const char* token)
{
    // After abandoning, the callers still unwinding ask for their closing tokens; answering 0
    // without touching the file keeps each of them from reporting a mismatch.
    if (abandoned_)
        return 0;
    return file_.expect_token(token);
}

int VsParser::next_char()
{
    return file_.skip_separators_and_comments();
}

void VsParser::peek(char* token)
{
    file_.peek_token(token);
}

void VsParser::read(char* token)
{
    file_.get_token(token, 0);
}

VsParser::Level::Level(VsParser& parser) : parser_(parser)
{
    // Counts even when the level is refused, because the destructor takes one off in either case.
    // Statement lists and primary expressions share the counter: 100 open levels pass and the
    // 101st abandons.
    too_deep_ = ++parser_.nesting_ > kMaxNesting;
    if (too_deep_)
        parser_.abandon();
}

void VsParser::abandon()
{
    if (abandoned_)
        return;
    std::string message = "VrmlScript nested deeper than " + std::to_string(kMaxNesting) +
                          " levels; the rest of the script is skipped";
    // Reported before the input is drained, so that the location is where the nesting went too
    // deep and not the end of the text.
    report(message.c_str());
    abandoned_ = true;
    // With nothing left to read, later peeks find the end, and the loop in VsProgram::compile
    // stops too.
    while (file_.get_char() != 0) {
    }
}

// Level bounds only the parser's own recursion. A chain such as 1 + 1 + 1 is built in a loop yet
// makes the tree one level deeper per operator, so finished trees are measured as well. The caller
// gives up the expression: after a null result it is already deleted and must not be used.
VsExprNode* VsParser::bounded(VsExprNode* expression)
{
    if (expression_depth(expression) <= kMaxNesting)
        return expression;
    delete_expression(expression);
    abandon();
    return nullptr;
}

// Functions

void VsParser::parse_function_definition(VsFunctionNode* function)
{
    // Leaving before set_name is how compile can tell that this text was no definition.
    if (!expect("function"))
        return;
    char name[Tokenfile::token_size];
    read(name);
    function->set_name(name);
    VsSymbolTable& table = symbols();
    table.store_state();
    parse_parameter_list(function);
    // The parameters are in the table by now, so entries past this size after the body are the
    // variables parse_identifier made for unknown names. They must be collected before
    // restore_state; the function node deletes them later.
    const int first_local = table.size();
    parse_statement_list(function->statements);
    for (int i = first_local; i < table.size(); i++)
        function->local_variables.add(table.entry(i));
    table.restore_state();
}

void VsParser::parse_parameter_list(VsFunctionNode* function)
{
    expect("(");
    char token[Tokenfile::token_size];
    for (;;) {
        const int c = next_char();
        if (c == 0 || abandoned_)
            return;
        read(token);
        if (c == ')')
            return;
        // The token just read was only the comma, so the name follows. For (a, b) the rounds read
        // "a", then "," and "b", then ")".
        if (c == ',')
            read(token);
        auto* parameter = new VsVariableNode(token);
        // The field is lent by the caller each time the function runs, see VsFunctionNode::call.
        parameter->owns_field = false;
        symbols().add(parameter);
        function->parameters.add(parameter);
    }
}

// Statements

VsStatement* VsParser::new_statement(const char* token)
{
    // The token was only peeked at, so the keyword is still there for the statement's own parse to
    // consume. Whatever is no keyword here starts an expression statement.
    if (std::strcmp(token, "if") == 0)
        return new VsIfStatement;
    if (std::strcmp(token, "for") == 0)
        return new VsForStatement;
    if (std::strcmp(token, "while") == 0)
        return new VsWhileStatement;
    if (std::strcmp(token, "debug") == 0)
        return new VsDebugStatement;
    if (std::strcmp(token, "return") == 0)
        return new VsReturnStatement;
    return new VsExprStatement;
}

void VsParser::parse_statement_list(VsStatementList& list)
{
    Level level(*this);
    if (abandoned_)
        return;
    // Without a brace the loop below runs once, so the list holds a single statement, as in the
    // body of "if (a) b = 1;".
    const bool braced = next_char() == '{';
    char token[Tokenfile::token_size];
    if (braced)
        read(token);
    do {
        peek(token);
        // Tested before the empty token, since a drained file also gives one and would add a
        // second message.
        if (abandoned_)
            return;
        if (!token[0]) {
            report("Unexpected end of VrmlScript code");
            return;
        }
        if (token[0] == '}') {
            if (braced)
                read(token);
            else
                report("Unexpected }");
            return;
        }
        VsStatement* statement = new_statement(token);
        statement->parse(*this);
        list.push_back(statement);
        peek(token);
        // A semicolon is consumed when present but not demanded.
        if (std::strcmp(token, ";") == 0)
            read(token);
    } while (braced);
}

// Expressions

void VsParser::parse_expression(VsExprNode*& holder)
{
    // The lowest precedence in the table is 2, so a minimum of 0 lets every binary operator in.
    VsExprNode* result = parse_binary_expression(0);
    holder = result;
    // When parsing was abandoned the message is out already; otherwise the null is reported and
    // the rest up to the next ';' skipped.
    if (result || abandoned_)
        return;
    report("Expected an expression");
    file_.read_until(';');
}

VsExprNode* VsParser::parse_binary_expression(int minimum)
{
    VsExprNode* left = parse_primary_expression();
    if (!left)
        return nullptr;
    char t[Tokenfile::token_size];
    for (;;) {
        if (abandoned_)
            return left;
        peek(t);
        const int i = binary_operator_index(t);
        if (i >= 0) {
            const int precedence = kBinaryOperators[i].precedence;
            // Stopping at equal precedence makes operators group to the left. In 8 - 3 - 2 the
            // right side is parsed with minimum 12, meets the second "-" (12) and returns just 3,
            // so this loop builds (8 - 3) - 2. In 1 + 2 * 3 the "*" (13) exceeds 12 and is taken
            // into the right side.
            if (precedence <= minimum)
                return left;
            read(t);
            VsExprNode* right = parse_binary_expression(precedence);
            left = bounded(new VsBinaryExprNode(left, t, right));
            if (!left)
                return nullptr;
            continue;
        }
        if (std::strcmp(t, "++") != 0 && std::strcmp(t, "--") != 0)
            return left;
        // Postfix ++ and --: a symbol without a value starts at 0.
        read(t);
        if (auto* variable = dynamic_cast<VsVariableNode*>(left)) {
            if (!variable->field) {
                variable->field = new SFFloat(0);
                variable->owns_field = true;
            }
        } else if (auto* symbol = dynamic_cast<VsSymbolNode*>(left)) {
            symbol->get_field_p();
        }
        if (left->kind() == kVsExprVariable) {
            left = bounded(new VsBinaryExprNode(left, t, nullptr));
            if (!left)
                return nullptr;
        } else {
            // The operator is already consumed, so the operand is kept without it and the loop
            // goes on with what follows.
            std::string message = std::string("Operator [") + t + "] only valid for variables";
            report(message.c_str());
        }
    }
}

VsExprNode* VsParser::parse_primary_expression()
{
    Level level(*this);
    if (abandoned_)
        return nullptr;
    char t[Tokenfile::token_size];
    peek(t);
    // An empty token stands for the end of the text but also for a double quote, so the next
    // character decides whether there is something to report.
    if (!t[0]) {
        if (next_char() == '"') {
            report("Use single quotes for strings in VrmlScript/JavaScript");
            file_.read_until(';');
        }
        return nullptr;
    }
    if (std::strcmp(t, "new") == 0) {
        read(t);
        auto* constructor = new VsConstructorNode;
        constructor->read_constructor_type(file_);
        parse_argument_list(constructor);
        return bounded(constructor);
    }
    if (std::strcmp(t, "Math") == 0) {
        auto* math = new VsMathCallNode;
        math->parse(*this);
        return bounded(math);
    }
    if (std::strcmp(t, "Browser") == 0) {
        auto* browser = new VsBrowserCallNode;
        browser->parse(*this);
        return bounded(browser);
    }
    if (std::strcmp(t, "parseInt") == 0 || std::strcmp(t, "parseFloat") == 0 ||
        std::strcmp(t, "VrmlMatrix") == 0) {
        // The location comes first, while the name is still unread; after the skip it would point
        // past the statement.
        file_.report_location(0);
        file_.read_until(';');
        std::cout << "Support for [" << t << "] not implemented yet" << std::endl;
        return nullptr;
    }
    if (is_literal_token(t)) {
        read(t);
        std::string text = t;
        // "." is a special token, so 3.14 arrives as "3", "." and "14" and is joined again before
        // the constant is made.
        if (next_char() == '.') {
            read(t);
            text += t;
            read(t);
            text += t;
        }
        return new VsConstantNode(text.c_str());
    }
    if (is_identifier_token(t))
        return parse_identifier();
    if (is_prefix_operator(t)) {
        read(t);
        // The operand is a primary expression, so the prefix binds tighter than any binary
        // operator: -a * b becomes (0 - a) * b. The constant 0 fills the left side, which also
        // sets a prefix "++" apart from the postfix one, whose right side is null.
        VsExprNode* operand = parse_primary_expression();
        return bounded(new VsBinaryExprNode(new VsConstantNode("0"), t, operand));
    }
    if (t[0] == '+') {
        read(t);
        return parse_primary_expression();
    }
    if (std::strcmp(t, "(") == 0) {
        read(t);
        // Starting again at 0 lets operators of any precedence in up to the ")", which belongs to
        // no table row and so ends the loop.
        VsExprNode* inner = parse_binary_expression(0);
        expect(")");
        return inner;
    }
    if (std::strcmp(t, "'") == 0) {
        // The opening quote was only peeked at, so read_quoted meets it itself.
        auto* text = new SFString;
        text->read_quoted('\'');
        return new VsStringConstantNode(text);
    }
    return nullptr;
}

VsExprNode* VsParser::parse_identifier()
{
    char t[Tokenfile::token_size];
    read(t);
    VsSymbolTable& table = symbols();
    VsSymbolNode* symbol = table.find(t);
    if (!symbol) {
        if (next_char() == '(') {
            std::string message = std::string("Function [") + t +
                                  "] should be defined before it is called";
            report(message.c_str());
            file_.read_until(';');
        }
        // A name is declared by its first use. The new node goes into the table, so later uses
        // find this same node and share its value.
        auto* variable = new VsVariableNode(t);
        table.add(variable);
        return variable;
    }
    if (symbol->kind() == kVsExprFunction) {
        auto* call = new VsFunctionCallNode(static_cast<VsFunctionNode*>(symbol));
        parse_argument_list(call);
        return bounded(call);
    }
    const int c = next_char();
    if (c == '[') {
        auto* element = new VsArrayNode(symbol);
        expect("[");
        parse_expression(element->index);
        expect("]");
        // The index was filled in after construction, so the depth is set by hand, and before
        // bounded measures the node.
        element->depth = expression_depth(element->index) + 1;
        return bounded(element);
    }
    if (c == '.') {
        file_.report_location(0);
        file_.read_until(';');
        std::cout << "Object method selector . not implemented yet" << std::endl;
    }
    return symbol;
}

void VsParser::parse_argument_list(VsFunctionCallNode* call)
{
    expect("(");
    char token[Tokenfile::token_size];
    for (;;) {
        // The ")" is left unread for the expect after the loop. A comma is consumed at the start
        // of the following round: (1, 2) parses 1, then reads "," and parses 2.
        const int c = next_char();
        if (c == ')' || c == 0 || abandoned_)
            break;
        if (c == ',')
            read(token);
        VsExprNode* argument = nullptr;
        parse_expression(argument);
        call->add_argument(argument);
    }
    expect(")");
}
