#include "vrml/fields/SFFields.h"

#include "vrml/fields/VsSymbolTable.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>

VrmlFile& Vrml2FieldReading::token_file()
{
    return ::token_file();
}

bool Vrml2FieldReading::starts_with_is(int c)
{
    if (c != 'I')
        return false;
    char token[Tokenfile::token_size];
    ::token_file().peek_token(token);
    return std::strcmp(token, "IS") == 0;
}

// The IS is read here, then the interface name: the field of the PROTO
// instance being built when its type fits (SFFloat/SFTime and MFFloat/MFTime
// accept each other).
Field* Vrml2FieldReading::read_is_reference(int wanted_type_id)
{
    char token[Tokenfile::token_size];
    ::token_file().get_token(token, 0);  // "IS"
    Field* field = interface_after_is();
    if (!field)
        return nullptr;
    auto family = [](int type) {
        if (type == kSFTime)
            return static_cast<int>(kSFFloat);
        if (type == kMFTime)
            return static_cast<int>(kMFFloat);
        return type;
    };
    if (family(field->type_id()) != family(wanted_type_id))
        return nullptr;
    // The caller copies the value, again at each IS of a body read again.
    draw_copy_work(value_copy_work(field));
    return field;
}

Field* Vrml2FieldReading::interface_after_is()
{
    return interface_lookup(vrml_state().proto_interface_table);
}
