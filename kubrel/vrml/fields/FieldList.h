#pragma once

#include "vrml/fields/field_values.h"

#include <memory>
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
    using FieldType = Field;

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

// The MF classes differ only in their element class, id and name. List is
// the language's MFField (a FieldList that names its types by id with
// type_name_of); Access the class elements are read as (SFFloat for MFTime,
// whose list may hold SFFloat elements copied from an MFFloat).
template <class List, class Derived, class Element, int Id, class Access = Element>
class MFFieldOf : public List
{
public:
    using typename List::FieldType;

    int type_id() const override { return Id; }
    const char* type_name() const override { return List::type_name_of(Id); }
    FieldType* create_copy() const override
    {
        // Owned until whole: copying a node element may refuse the scene.
        std::unique_ptr<Derived> copy(new Derived);
        for (const FieldType* element : this->elements)
            copy->elements.push_back(element->create_copy());
        return copy.release();
    }
    Access* at(int i) const { return static_cast<Access*>(this->elements[i]); }
    void append(Element* element) { this->elements.push_back(element); }

protected:
    FieldType* new_element() const override { return new Element; }
};

}  // namespace vrml_fields
