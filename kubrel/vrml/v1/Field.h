#pragma once

#include <string>

#include "vrml/fields/field_declarations.h"
#include "vrml/fields/FieldRoot.h"
#include "vrml/fields/field_operators.h"
#include "vrml/v1/VsSymbolTable.h"

namespace vrml1 {

// Type ids of the VRML 1.0 field classes (1, 5 and 11 name no class).
enum FieldTypeId {
    kFieldTypeBase = 0,
    kSFBool = 2,
    kSFColor = 3,
    kMFColor = 4,
    kSFFloat = 6,
    kMFFloat = 7,
    kSFImage = 8,
    kSFLong = 9,
    kMFLong = 10,
    kSFRotation = 12,
    kSFString = 13,
    kMFString = 14,
    kSFNode = 15,
    kMFNode = 16,
    kSFVec2f = 17,
    kMFVec2f = 18,
    kSFVec3f = 19,
    kMFVec3f = 20,
};

using enum vrml_fields::FieldKind;
using vrml_fields::FieldOperator;
using enum vrml_fields::FieldOperator;

// Root of every VRML 1.0 value. Values are read from
// vrml1::current_token_file (parse), written as text (to_string) and copied
// (create_copy). The base operations report that a class lacks them.
class Field : public vrml_fields::FieldRoot<Field>
{
public:
    // Prints an error on standard output; the classes append their text.
    virtual void to_string(std::string& out) const;
};

// The type names by id; "Field" for ids that name no class.
const char* field_type_name(int type_id);

// A new field of the type id with its starting value; null for ids that
// name no class.
Field* new_field_of_type(int type_id);

// Reads a type name from vrml1::current_token_file and returns a new field
// of that type. An unknown name is reported ("Unknown VRML type [name],
// aborting") and ends the program with status 1.
Field* read_field_type();

// Fills a declaration entry from "<type> <name> [default]" after the kind
// word the caller read: the kind from the word (an unknown word is reported
// and taken as "field"), the new field, its name and, with read_default set,
// the default value of an exposedField or field.
void read_field_declaration(VsVariableNode* entry, const char* kind_word, int read_default);

}  // namespace vrml1
