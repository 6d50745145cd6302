#pragma once

#include <string>

#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/field_declarations.h"
#include "vrml/fields/FieldRoot.h"
#include "vrml/fields/field_operators.h"

struct Route;

// Type ids of the field classes: the base names in alphabetical order, each
// SF id followed by its MF partner (SFBool and SFImage have none).
enum FieldTypeId {
    kFieldTypeBase = 0,
    kSFBool = 1,
    kSFColor = 2,
    kMFColor = 3,
    kSFFloat = 4,
    kMFFloat = 5,
    kSFImage = 6,
    kSFInt32 = 7,
    kMFInt32 = 8,
    kSFNode = 9,
    kMFNode = 10,
    kSFRotation = 11,
    kMFRotation = 12,
    kSFString = 13,
    kMFString = 14,
    kSFTime = 15,
    kMFTime = 16,
    kSFVec2f = 17,
    kMFVec2f = 18,
    kSFVec3f = 19,
    kMFVec3f = 20,
};
const int kNrFieldTypeIds = 21;

using vrml_fields::FieldKind;
using enum vrml_fields::FieldKind;

using vrml_fields::FieldOperator;
using enum vrml_fields::FieldOperator;
using vrml_fields::field_operator_text;
using vrml_fields::kNrFieldOperators;

// Root of every VRML 2.0 value and script variable. Values are read from the
// library's current token file.
class Field : public vrml_fields::FieldRoot<Field>
{
public:
    // Appends the value's text; each value starts and ends with a blank.
    virtual void to_string(std::string& out) const;
    // Receives the records of resolved routes; the library's state keeps
    // them for the load (nothing delivers events along them).
    void add_route(Route* route);
    // Sends nothing; returns 1.
    int send_event();
};

// The type names by id; "Field" for 0.
const char* field_type_name(int type_id);

// A new field of the type id with its starting value; null for ids that
// name no concrete class.
Field* new_field_of_type(int type_id);

// Reads a type name from the current token file and returns a new field of
// that type with its starting value. An unknown name is reported ("Unknown
// VRML type [name], aborting") and ends the program with status 1.
Field* read_field_type();

// Fills a declaration entry from "<type> <name> [default]" after the kind
// word the caller read: kind from the word (an unknown word is reported and
// taken as "field"), the new field, its name, and with read_default set the
// default value of an exposedField or field.
void read_field_declaration(VsVariableNode* entry, const char* kind_word, int read_default);
