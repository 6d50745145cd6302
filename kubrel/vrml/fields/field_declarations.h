#pragma once
// The reading of field types and declarations that VRML 2.0 and 1.0 share,
// on a traits type per language that names its field classes and type ids:
//   Field, SFNode, MFNode, VariableNode   the language's classes
//   kSFNode, kMFNode                      their type ids
//   token_file()                          the current token file
//   type_id_of(name)                      the type id of a type name, 0 if none
//   new_field_of_type(id)                 a new field with its starting value

#include "file/Tokenfile.h"
#include "file/printable_text.h"
#include "process/exit_program.h"

#include <cstring>
#include <iostream>

namespace vrml_fields {

// Field kinds as node field tables and declarations keep them.
enum FieldKind {
    kEventIn = 0,
    kEventOut = 1,
    kExposedField = 2,
    kPlainField = 3,  // the kind word "field"
};

// Reads a type name from the current token file and returns a new field of
// that type with its starting value. An unknown name is reported ("Unknown
// VRML type [name], aborting") and ends the program with status 1.
template <class Language>
typename Language::Field* read_field_type()
{
    auto& file = Language::token_file();
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    if (int id = Language::type_id_of(token))
        return Language::new_field_of_type(id);
    file.report_location(0);
    std::cout << "Unknown VRML type [" << printable_text(token) << "], aborting" << std::endl;
    exit_program(1);
}

// Fills a declaration entry from "<type> <name> [default]" after the kind
// word the caller read: kind from the word (an unknown word is reported and
// taken as "field"), the new field, its name, and with read_default set the
// default value of an exposedField or field.
template <class Language>
void read_field_declaration(typename Language::VariableNode* entry, const char* kind_word,
                            int read_default)
{
    static const char* const kKindWords[] = {"eventIn", "eventOut", "exposedField", "field"};
    int kind = -1;
    for (int k = 0; k < 4; k++)
        if (std::strcmp(kind_word, kKindWords[k]) == 0)
            kind = k;
    if (kind < 0) {
        Language::token_file().report_location(0);
        std::cout << "Error: unknown field type [" << printable_text(kind_word) << "]" << std::endl;
        kind = kPlainField;
    }
    entry->field_kind = kind;
    typename Language::Field* field = read_field_type<Language>();
    delete entry->field;
    entry->field = field;
    char name[Tokenfile::token_size];
    Language::token_file().get_token(name, 0);
    entry->set_name(name);
    if (!read_default || (kind != kExposedField && kind != kPlainField))
        return;
    if (field->type_id() == Language::kSFNode)
        static_cast<typename Language::SFNode*>(field)->record_text();
    else if (field->type_id() == Language::kMFNode)
        static_cast<typename Language::MFNode*>(field)->record_texts();
    else
        field->parse();
}

}  // namespace vrml_fields
