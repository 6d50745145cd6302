/*
 * Parses and runs the statements of a script, and calls its functions. evaluate returns null for
 * "go on" and a field once a return was reached; lists, if and loops hand that field straight up
 * to VsFunctionNode::call. Conditions, expression statements and debug each open a value scope, so
 * temporaries do not pile up in a loop, while a returned value is left to the caller's scope.
 * Steps are drawn from the budget in the run state, which is how endless loops come to a stop.
 */
#include "vrml/script/VsStatements.h"

#include "file/Tokenfile.h"
#include "vrml/fields/SFFields.h"
#include "vrml/script/VsExprNodes.h"
#include "vrml/script/VsParser.h"
#include "vrml/script/VsRunState.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// The truth of a condition, as an SFBool's "=" converts the value; a value
// that does not convert (reported there) counts as false.
bool is_true(Field* value)
{
    SFBool truth;
    truth.apply_operator(kOpAssign, value);
    return truth.value != 0;
}

// A condition evaluated in a scope of its own: its values die with it.
bool condition_holds(VsExprNode* condition)
{
    VsValueScope scope;
    // The truth is taken while the scope is still open; what comes out is a plain bool, so nothing
    // points at the freed values.
    return is_true(condition ? condition->evaluate() : nullptr);
}

}  // namespace

Field* run_statement_list(const VsStatementList& list)
{
    for (VsStatement* statement : list) {
        // A spent budget looks like the normal end of the list. Enclosing lists and loops stop all
        // the same, because their own next step is refused too.
        if (!take_script_step())
            return nullptr;
        if (Field* result = statement->evaluate())
            return result;
    }
    return nullptr;
}

void delete_statement_list(VsStatementList& list)
{
    for (VsStatement* statement : list)
        delete statement;
    list.clear();
}

VsStatement::~VsStatement() {}

void VsStatement::parse(VsParser&) {}

Field* VsStatement::evaluate()
{
    std::cerr << "Error: called VsStatement's evaluate function" << std::endl;
    return nullptr;
}

// Expression

VsExprStatement::~VsExprStatement()
{
    delete_expression(expression);
}

void VsExprStatement::parse(VsParser& parser)
{
    parser.parse_expression(expression);
}

Field* VsExprStatement::evaluate()
{
    // Frees the operator results of this one statement; null is returned below because an
    // expression's value must not be mistaken for a return.
    VsValueScope scope;
    if (expression)
        expression->evaluate();
    return nullptr;
}

// if

VsIfStatement::~VsIfStatement()
{
    delete_expression(condition);
    delete_statement_list(then_list);
    delete_statement_list(else_list);
}

void VsIfStatement::parse(VsParser& parser)
{
    parser.expect("if");
    // The parentheses are read as part of the expression here, unlike in while and for, which
    // expect them separately.
    parser.parse_expression(condition);
    parser.parse_statement_list(then_list);
    char token[Tokenfile::token_size];
    parser.peek(token);
    // An inner if looks for "else" before the outer one gets to, so an else belongs to the nearest
    // if.
    if (std::strcmp(token, "else") == 0) {
        parser.read(token);
        parser.parse_statement_list(else_list);
    }
}

Field* VsIfStatement::evaluate()
{
    // The condition's scope has closed before the chosen list starts. Without an else the list is
    // empty and gives null.
    return run_statement_list(condition_holds(condition) ? then_list : else_list);
}

// for

VsForStatement::~VsForStatement()
{
    delete_expression(condition);
    delete_statement_list(body);
}

void VsForStatement::parse(VsParser& parser)
{
    parser.expect("for");
    parser.expect("(");
    // Parsed directly and not as a statement list, which would swallow the ";" expected next.
    initialisation.parse(parser);
    parser.expect(";");
    parser.parse_expression(condition);
    parser.expect(";");
    increment.parse(parser);
    parser.expect(")");
    parser.parse_statement_list(body);
}

Field* VsForStatement::evaluate()
{
    initialisation.evaluate();
    // The step is taken first, so a loop with an empty body also runs out of budget, and once it
    // has, the condition is not evaluated again.
    while (take_script_step() && condition_holds(condition)) {
        if (Field* result = run_statement_list(body))
            return result;
        // Skipped when the body returned, as the loop is left above.
        increment.evaluate();
    }
    return nullptr;
}

// while

VsWhileStatement::~VsWhileStatement()
{
    delete_expression(condition);
    delete_statement_list(body);
}

void VsWhileStatement::parse(VsParser& parser)
{
    parser.expect("while");
    parser.expect("(");
    parser.parse_expression(condition);
    parser.expect(")");
    parser.parse_statement_list(body);
}

Field* VsWhileStatement::evaluate()
{
    while (take_script_step() && condition_holds(condition)) {
        if (Field* result = run_statement_list(body))
            return result;
    }
    return nullptr;
}

// debug

VsDebugStatement::~VsDebugStatement()
{
    delete_expression(expression);
}

void VsDebugStatement::parse(VsParser& parser)
{
    parser.expect("debug");
    parser.parse_expression(expression);
}

Field* VsDebugStatement::evaluate()
{
    const size_t kTextLimit = 63;
    // Stays open until the text is made, since the value may belong to it.
    VsValueScope scope;
    Field* value = expression ? expression->evaluate() : nullptr;
    std::string text;
    if (value)
        value->to_string(text);
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    std::cout << "VrmlScript Debug: " << text << std::endl;
    return nullptr;
}

// return

VsReturnStatement::~VsReturnStatement()
{
    delete_expression(expression);
}

void VsReturnStatement::parse(VsParser& parser)
{
    parser.expect("return");
    char token[Tokenfile::token_size];
    // A bare return consumes its own ";" and leaves expression null; otherwise the ";" is left for
    // parse_statement_list.
    if (parser.next_char() == ';') {
        parser.read(token);
        return;
    }
    parser.parse_expression(expression);
}

Field* VsReturnStatement::evaluate()
{
    // No scope here: the value must outlive the call, in the caller's.
    Field* value = expression ? expression->evaluate() : nullptr;
    // A return without a value still has to end the function, and null would mean "go on", so a
    // plain Field stands in for it.
    return value ? value : keep_value(new Field);
}

// Functions

VsFunctionNode::~VsFunctionNode()
{
    // The statements go first because their expressions point at the variable nodes deleted after
    // them.
    delete_statement_list(statements);
    for (VsSymbolNode* entry : local_variables.entries)
        delete entry;
    for (VsSymbolNode* entry : parameters.entries)
        delete entry;
}

Field* VsFunctionNode::evaluate()
{
    return call(0, nullptr);
}

Field* VsFunctionNode::call(int argument_count, Field** arguments)
{
    VsRunState& run = vs_run_state();
    // Both limits are checked before anything is bound, so these early returns have nothing to
    // undo.
    if (!take_script_step())
        return nullptr;
    if (run.call_depth >= kMaxCallDepth) {
        if (!run.call_limit_reported)
            std::cout << "Error: VrmlScript calls nested deeper than " << kMaxCallDepth << " in "
                      << (name ? name : "") << std::endl;
        run.call_limit_reported = true;
        return nullptr;
    }
    const int count = parameters.size();
    if (argument_count < count)
        std::cout << "Warning: VrmlScript function " << (name ? name : "") << " called with "
                  << argument_count << " of its " << count << " arguments" << std::endl;

    // Bind the parameters, keeping what they held for afterwards.
    struct Binding {
        Field* field;
        bool owned;
    };
    // A function has one node per parameter, shared by all its running calls. When f(3) calls
    // f(2), the inner call saves the 3, binds the 2 and puts the 3 back at its end, so the outer
    // call goes on with its own value.
    std::vector<Binding> saved;
    VsSymbolTable* scope = vrml_state().current_symbol_table;
    if (scope)
        scope->store_state();
    for (int k = 0; k < count; k++) {
        auto* parameter = static_cast<VsVariableNode*>(parameters.entry(k));
        saved.push_back({parameter->field, parameter->owns_field});
        // Missing arguments leave the parameter without a field, and surplus ones are ignored. The
        // field is only borrowed, hence the cleared ownership below.
        parameter->field = k < argument_count ? arguments[k] : nullptr;
        parameter->owns_field = false;
        if (scope)
            scope->add(parameter);
    }

    run.call_depth++;
    Field* result = run_statement_list(statements);
    run.call_depth--;

    for (int k = 0; k < count; k++) {
        auto* parameter = static_cast<VsVariableNode*>(parameters.entry(k));
        // A value the call gave the parameter may be what it returned.
        if (parameter->owns_field)
            retire_value(parameter->field);
        // Put back together with its ownership flag, so that the field is neither freed twice nor
        // lost.
        parameter->field = saved[k].field;
        parameter->owns_field = saved[k].owned;
    }
    if (scope)
        scope->restore_state();
    // Null when no return was reached or the budget ran out.
    return result;
}
