#pragma once

#include "vrml/fields/field_values.h"

#include <string>
#include <vector>

namespace vrml_fields {

// What the MF fields of both languages share over their language's Field:
// the owned elements, their text, copies and clearing. Each language's
// MFField adds the parse.
template <class Field>
class FieldList : public Field
{
public:
    std::vector<Field*> elements;  // owned, in text order

    FieldList() = default;
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;
    ~FieldList() override { delete_elements(elements); }

    // " [ " each element's text " ] ".
    void to_string(std::string& out) const override { write_elements(out, elements); }
    void clear() override { delete_elements(elements); }

    // Replaces the elements with copies of the source's.
    void assign_copies(const FieldList* source) { copy_elements(elements, source->elements); }
    int size() const { return static_cast<int>(elements.size()); }

protected:
    // A new element with its starting value.
    virtual Field* new_element() const { return nullptr; }
};

}  // namespace vrml_fields
