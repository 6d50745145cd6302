/*
 * Evaluates constructor expressions in two stages: read_constructor_type settles type_id while
 * parsing, and evaluate later switches on it to build a fresh value each time. Types of fixed size
 * take their numbers from numeric_arguments, while strings, nodes and lists have their own
 * builders. Whatever is built goes to the run state, so the caller does not own it. A bad argument
 * makes most constructors give null, but a list merely leaves that element out.
 */
#include "vrml/script/VsExprNodes.h"

#include "file/Tokenfile.h"
#include "vrml/fields/MFFields.h"
#include "vrml/script/VsRunState.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The element class of a list type (MFTime holds SFFloat elements too).
int element_type(int list_type)
{
    // Relies on the type ids placing each other list type directly after its element type; a new
    // id put between such a pair would break this.
    return list_type == kMFTime ? kSFTime : list_type - 1;
}

bool is_number_type(int type_id)
{
    return type_id == kSFBool || type_id == kSFFloat || type_id == kSFTime || type_id == kSFInt32;
}

// A new element of the list's class holding the value: a copy of the same
// class, or a converted number; null after a message otherwise.
Field* list_element(int list_type, const Field* value)
{
    if (!value) {
        std::cout << "Error: constructor for " << field_type_name(list_type)
                  << " got an argument without a value" << std::endl;
        return nullptr;
    }
    const int wanted = element_type(list_type);
    const int have = value->type_id();
    // Float and time values count as one class here and are set directly, without the assign
    // operator.
    const bool floats = (wanted == kSFFloat || wanted == kSFTime) &&
                        (have == kSFFloat || have == kSFTime);
    if (have == wanted || floats) {
        // The list needs an element of its own, because the argument's field belongs to a
        // variable, a constant or the run state.
        Field* element = new_field_of_type(wanted);
        element->set_value(value);
        return element;
    }
    // Number literals are SFFloat values, so each literal in new MFInt32(1, 2) is converted to an
    // SFInt32 on this path.
    if (is_number_type(wanted) && is_number_type(have)) {
        Field* element = new_field_of_type(wanted);
        element->apply_operator(kOpAssign, value);
        return element;
    }
    std::cout << "Error: constructor for " << field_type_name(list_type) << " cannot hold a "
              << value->type_name() << std::endl;
    return nullptr;
}

}  // namespace

void VsConstructorNode::read_constructor_type(Tokenfile& file)
{
    // Only these types can be constructed; a type missing here is refused even if evaluate could
    // build it.
    static const int kConstructible[] = {kSFColor,    kMFColor,   kMFFloat,  kSFImage, kMFInt32,
                                         kSFNode,     kMFNode,    kSFRotation, kMFRotation,
                                         kSFString,   kMFString,  kSFVec2f,  kMFVec2f,
                                         kSFVec3f,    kMFVec3f};
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    for (int id : kConstructible) {
        // The string class is spelled "String" here.
        const char* name = id == kSFString ? "String" : field_type_name(id);
        if (std::strcmp(token, name) == 0) {
            type_id = id;
            return;
        }
    }
    // type_id keeps its -1, which sends evaluate to its default branch, where it writes a message
    // and returns null.
    file.report_location(0);
    std::cout << "constructor for type [" << token << "] is not available" << std::endl;
}

Field* VsConstructorNode::evaluate()
{
    const char* what = type_id < 0 ? "constructor" : field_type_name(type_id);
    // numeric_arguments fills only as many entries as the case asks for, so a case must not read
    // beyond its count.
    double v[4];
    Field* made = nullptr;
    switch (type_id) {
    case kSFColor:
        if (!numeric_arguments(3, what, v))
            return nullptr;
        made = new SFColor(static_cast<float>(v[0]), static_cast<float>(v[1]),
                           static_cast<float>(v[2]));
        break;
    case kSFRotation:
        if (!numeric_arguments(4, what, v))
            return nullptr;
        made = new SFRotation(v[0], v[1], v[2], v[3]);
        break;
    case kSFVec2f:
        if (!numeric_arguments(2, what, v))
            return nullptr;
        made = new SFVec2f(v[0], v[1]);
        break;
    case kSFVec3f:
        if (!numeric_arguments(3, what, v))
            return nullptr;
        made = new SFVec3f(v[0], v[1], v[2]);
        break;
    case kSFImage:
        for (int i = 0; i < 4; i++)
            argument_value(i, what);
        made = new SFImage;
        break;
    case kSFString:
        made = build_string();
        break;
    // MFNode is a list type too, but is caught before the default branch because its arguments are
    // strings with node text, not SFNode values.
    case kSFNode:
    case kMFNode:
        made = build_nodes();
        break;
    default:
        if (is_list_type(type_id)) {
            made = build_list();
            break;
        }
        std::cout << "VsConstructorNode::evaluate: Runtime error: unsupported constructor"
                  << std::endl;
        return nullptr;
    }
    // The single place where built values reach the run state; the builders return plain new
    // objects and must not register them as well.
    return keep_value(made);
}

Field* VsConstructorNode::build_list()
{
    // The unique_ptr frees the unfinished list if evaluating an argument throws.
    std::unique_ptr<MFField> list(static_cast<MFField*>(new_field_of_type(type_id)));
    for (VsExprNode* argument : arguments) {
        Field* value = argument ? argument->evaluate() : nullptr;
        // A failed argument leaves no gap: with three arguments and a bad second one, the list has
        // two elements and the third argument is at index 1.
        if (Field* element = list_element(type_id, value))
            list->elements.push_back(element);
    }
    return list.release();
}

Field* VsConstructorNode::build_string()
{
    Field* value = argument_value(0, "String");
    if (!value) {
        std::cout << "Error: String has no value to convert" << std::endl;
        return nullptr;
    }
    char text[64];
    switch (value->type_id()) {
    case kSFFloat:
    case kSFTime:
        // Six decimals are always written, so String(3) gives "3.000000", the literal being an
        // SFFloat. Text beyond 63 characters is cut.
        std::snprintf(text, sizeof text, "%f", static_cast<const SFFloat*>(value)->value);
        return new SFString(text);
    case kSFInt32:
        std::snprintf(text, sizeof text, "%d", static_cast<const SFInt32*>(value)->value);
        return new SFString(text);
    case kSFString:
        return new SFString(static_cast<const SFString*>(value)->value.c_str());
    default: {
        // Other values as their text, without the blanks around it.
        std::string t = value->text();
        // For "  1 2 3 " first is 2 and last is 6, which gives the five characters "1 2 3". Only
        // spaces are trimmed, and text of nothing but spaces becomes an empty string.
        const size_t first = t.find_first_not_of(' ');
        const size_t last = t.find_last_not_of(' ');
        return new SFString(first == std::string::npos ? "" : t.substr(first, last - first + 1).c_str());
    }
    }
}

Field* VsConstructorNode::build_nodes()
{
    const char* what = field_type_name(type_id);
    std::vector<const SFString*> texts;
    // SFNode looks at its first argument only, and further ones are not evaluated. MFNode takes
    // them all, and with none it gives an empty list.
    const int wanted = type_id == kSFNode ? 1 : static_cast<int>(arguments.size());
    for (int i = 0; i < wanted; i++) {
        Field* value = argument_value(i, what);
        if (!value || value->type_id() != kSFString) {
            std::cout << "Error: " << what << " needs the text of a node" << std::endl;
            return nullptr;
        }
        // All texts are checked before any node is made, so a bad argument can return null with
        // nothing to clean up.
        texts.push_back(static_cast<const SFString*>(value));
    }
    if (type_id == kSFNode) {
        auto* node = new SFNode;
        node->node_text = texts[0]->value;
        return node;
    }
    auto* nodes = new MFNode;
    for (const SFString* text : texts) {
        auto* element = new SFNode;
        element->node_text = text->value;
        nodes->append(element);
    }
    return nodes;
}

