#pragma once

#include "vrml/fields/field_operators.h"

#include <iostream>
#include <string>

namespace vrml_fields {

// What the root Field of both languages shares; Field is that language's
// class, derived from FieldRoot<Field>, and declares to_string (the two
// languages' bases differ there). Values are read (parse), copied
// (create_copy) and taken over from another field of the same type
// (set_value). The base operations report that a class lacks them.
template <class Field>
class FieldRoot
{
public:
    FieldRoot() = default;
    FieldRoot(const FieldRoot&) = default;
    FieldRoot& operator=(const FieldRoot&) = default;
    virtual ~FieldRoot() = default;

    virtual void parse() { std::cout << "Error: called Field's parse function" << std::endl; }
    virtual int type_id() const { return 0; }
    virtual const char* type_name() const { return "Field"; }
    // A new field of the same class and value, owned by the caller; null
    // (after a message on standard error) where the class has no copy.
    virtual Field* create_copy() const
    {
        std::cerr << "Error: called Field's create_copy function for a " << type_name()
                  << std::endl;
        return nullptr;
    }
    virtual void set_value(const Field*)
    {
        std::cerr << "Error: called Field's set_value function for a " << type_name()
                  << std::endl;
    }
    virtual void clear() {}
    // A script operator applied to this field, with the operand for the
    // operators that take one (else null). Returns a new field the caller
    // owns, this field itself (assignments, some steps), or null after a
    // message on standard error. The operand is never changed or kept.
    // The base reports every operator as not implemented.
    virtual Field* apply_operator(FieldOperator op, const Field*)
    {
        print_operator_error(op, this);
        return nullptr;
    }

    // The value's text as to_string writes it.
    std::string text() const
    {
        std::string out;
        static_cast<const Field*>(this)->to_string(out);
        return out;
    }
};

}  // namespace vrml_fields
