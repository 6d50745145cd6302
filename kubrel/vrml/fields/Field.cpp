/*
 * Turns a type word from a scene into a new field object. The word is looked up in a name table to
 * get a type id, and the id selects the class to construct. Declarations are read by shared
 * template code, which reaches this language's classes, ids and token file through one struct. The
 * token file comes from the library state and must be set there before anything is read.
 */
#include "vrml/fields/Field.h"

#include "vrml/fields/MFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/field_declarations.h"
#include "vrml/fields/field_reading.h"
#include "vrml/fields/field_values.h"
#include "vrml/scene/vrml_state.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Indexed by FieldTypeId, so the order must follow the enum: kMFNode is 10 and entry 10 is
// "MFNode".
const char* const kTypeNames[kNrFieldTypeIds] = {
    "Field",   "SFBool",     "SFColor",    "MFColor",  "SFFloat",  "MFFloat", "SFImage",
    "SFInt32", "MFInt32",    "SFNode",     "MFNode",   "SFRotation", "MFRotation", "SFString",
    "MFString", "SFTime",    "MFTime",     "SFVec2f",  "MFVec2f",  "SFVec3f", "MFVec3f"};

Field* make_field(int type_id)
{
    // The class is found by its kTypeId, not its position; id 0 matches none and gives null.
    return vrml_fields::new_field_of<Field, SFBool, SFColor, MFColor, SFFloat, MFFloat, SFImage,
                                     SFInt32, MFInt32, SFNode, MFNode, SFRotation, MFRotation,
                                     SFString, MFString, SFTime, MFTime, SFVec2f, MFVec2f, SFVec3f,
                                     MFVec3f>(type_id);
}

// What the shared declaration reading needs of VRML 2.0.
struct Vrml2Fields {
    using Field = ::Field;
    using SFNode = ::SFNode;
    using MFNode = ::MFNode;
    using VariableNode = VsVariableNode;
    static constexpr int kSFNode = ::kSFNode;
    static constexpr int kMFNode = ::kMFNode;
    static VrmlFile& token_file() { return ::token_file(); }
    // Dispatch order: the ids run through the names in that order.
    static int type_id_of(const char* name)
    {
        // Starts at 1 so that the word "Field" is not accepted as a type; it yields 0 like an
        // unknown word.
        for (int id = 1; id < kNrFieldTypeIds; id++)
            if (std::strcmp(name, kTypeNames[id]) == 0)
                return id;
        return 0;
    }
    static Field* new_field_of_type(int type_id) { return make_field(type_id); }
};

}  // namespace

void Field::to_string(std::string& out) const
{
    out += "Error: called Field's to_string function";
}

void Field::add_route(Route* route)
{
    vrml_state().routes.emplace_back(route);
}

int Field::send_event()
{
    return 1;
}

Field* new_field_of_type(int type_id)
{
    return make_field(type_id);
}

const char* field_type_name(int type_id)
{
    // The id indexes the table directly, so -1 or 21 must be caught here.
    if (type_id < 0 || type_id >= kNrFieldTypeIds)
        return "Field";
    return kTypeNames[type_id];
}

Field* read_field_type()
{
    return vrml_fields::read_field_type<Vrml2Fields>();
}

void read_field_declaration(VsVariableNode* entry, const char* kind_word, int read_default)
{
    vrml_fields::read_field_declaration<Vrml2Fields>(entry, kind_word, read_default);
}

// Shared readers of the field parsers.

VrmlFile& token_file()
{
    VrmlFile* file = vrml_state().current_token_file;
    assert(file);
    return *file;
}
