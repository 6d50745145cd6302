/*
 * Gives a Script node its fields and defaults from a table at construction; parse skips the body,
 * leaving them unchanged.
 */
#include "vrml/Script.h"

#include "vrml/Field.h"
#include "vrml/field_reading.h"

namespace {

const FieldSpec kScriptFields[] = {
    {"url", kExposedField, kMFString, nullptr},
    {"directOutput", kPlainField, kSFBool, "FALSE"},
    {"mustEvaluate", kPlainField, kSFBool, "FALSE"},
};

}  // namespace

Script::Script()
{
    set_type(12, "Script");
    add_fields(kScriptFields);
}

void Script::parse()
{
    token_file().skip_block();
}
