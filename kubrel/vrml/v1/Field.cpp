/*
 * Ties the VRML 1.0 field classes to the shared declaration templates and converts between type
 * names and type ids. Reading a declaration takes a type name from the current token file, looks
 * it up in kTypeNames and builds the field by its id. Both steps reach the shared code through
 * Vrml1Fields. The current token file is shared state and must be set before anything is read.
 */
#include "vrml/v1/Field.h"

#include "vrml/v1/MFFields.h"
#include "vrml/v1/VsSymbolTable.h"
#include "vrml/fields/field_declarations.h"
#include "vrml/v1/field_reading.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vrml1 {

namespace {

// Type names in the order the type factory compares them.
struct TypeName {
    const char* name;
    int id;
};
// Searched by name and by id, so names and ids must both stay unique. A new class needs a row here
// and a place in the list of new_field_of_type.
const TypeName kTypeNames[] = {
    {"SFBool", kSFBool},       {"SFColor", kSFColor},   {"MFColor", kMFColor},
    {"SFFloat", kSFFloat},     {"MFFloat", kMFFloat},   {"SFImage", kSFImage},
    {"SFLong", kSFLong},       {"MFLong", kMFLong},     {"SFNode", kSFNode},
    {"MFNode", kMFNode},       {"SFRotation", kSFRotation}, {"SFString", kSFString},
    {"MFString", kMFString},   {"SFVec2f", kSFVec2f},   {"MFVec2f", kMFVec2f},
    {"SFVec3f", kSFVec3f},     {"MFVec3f", kMFVec3f},
};

// What the shared declaration reading needs of VRML 1.0.
struct Vrml1Fields {
    using Field = vrml1::Field;
    using SFNode = vrml1::SFNode;
    using MFNode = vrml1::MFNode;
    using VariableNode = VsVariableNode;
    static constexpr int kSFNode = vrml1::kSFNode;
    static constexpr int kMFNode = vrml1::kMFNode;
    // The vrml1:: prefix matters: an unqualified call would find this member and recurse without
    // end.
    static VrmlFile& token_file() { return vrml1::token_file(); }
    static int type_id_of(const char* name)
    {
        for (const TypeName& type : kTypeNames)
            if (std::strcmp(name, type.name) == 0)
                return type.id;
        // 0 is kFieldTypeBase, which names no class, so it can stand for an unknown name. The
        // comparison is exact: "MFLong" gives 10, "mflong" gives 0.
        return 0;
    }
    static Field* new_field_of_type(int type_id) { return vrml1::new_field_of_type(type_id); }
};

}  // namespace

const char* field_type_name(int type_id)
{
    for (const TypeName& type : kTypeNames)
        if (type.id == type_id)
            return type.name;
    return "Field";
}

void Field::to_string(std::string&) const
{
    std::cout << "Error: called Field's to_string function" << std::endl;
}

Field* new_field_of_type(int type_id)
{
    return vrml_fields::new_field_of<Field, SFBool, SFColor, MFColor, SFFloat, MFFloat, SFImage,
                                     SFLong, MFLong, SFNode, MFNode, SFRotation, SFString,
                                     MFString, SFVec2f, MFVec2f, SFVec3f, MFVec3f>(type_id);
}

Field* read_field_type()
{
    return vrml_fields::read_field_type<Vrml1Fields>();
}

void read_field_declaration(VsVariableNode* entry, const char* kind_word, int read_default)
{
    vrml_fields::read_field_declaration<Vrml1Fields>(entry, kind_word, read_default);
}

// Shared readers of the field parsers.

VrmlFile& token_file()
{
    assert(current_token_file);
    return *current_token_file;
}

}  // namespace vrml1
