#include "vrml/fields/SFFields.h"

#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/vrml_state.h"

VrmlFile& Vrml2FieldReading::token_file()
{
    return ::token_file();
}

bool Vrml2FieldReading::starts_with_is(int c)
{
    return ::starts_with_is(::token_file(), c);
}

Field* Vrml2FieldReading::read_is_reference(int wanted_type_id)
{
    return ::read_is_reference(wanted_type_id);
}

Field* Vrml2FieldReading::interface_after_is()
{
    return interface_lookup(vrml_state().proto_interface_table);
}
