/*
 * Builds a script node's field table, ties declared fields to the surrounding prototype instance,
 * compiles the inline program and turns incoming events into function calls. The field table is
 * the state they share: compile and event_in both open a VsSymbolTableScope on it while script
 * code runs, so fields have to be declared before compile. Until compile has produced a program,
 * event_in only stores the value.
 */
#include "vrml/script/Script.h"

#include "vrml/fields/Field.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/fields/field_reading.h"
#include "vrml/script/VsProgram.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// The row order fixes the field indexes; compile reads the url as field 0.
const FieldSpec kScriptFields[] = {
    {"url", kExposedField, kMFString, nullptr},
    {"directOutput", kPlainField, kSFBool, "FALSE"},
    {"mustEvaluate", kPlainField, kSFBool, "FALSE"},
};
// Has to match the rows of kScriptFields. An event on index 2 only stores its value, while one on
// index 3 may also call a function.
const int kStandardFieldCount = 3;

const char* const kScriptPrefixes[] = {"vrmlscript:", "javascript:"};
// Both prefixes are 11 characters long, so one length serves for comparing and for skipping; a
// prefix of another length would break both.
const size_t kScriptPrefixLength = 11;

void report_location_if_reading()
{
    if (VrmlFile* file = vrml_state().current_token_file)
        file->report_location(0);
}

}  // namespace

Script::Script()
{
    set_type(12, "Script");
    add_fields(kScriptFields);
}

Script::~Script() = default;

void Script::parse()
{
    token_file().skip_block();
}

void Script::parse_field(const char* kind_word)
{
    // The entry joins the table before its value is read, because the IS branch looks up its index
    // there by name.
    auto* entry = new VsVariableNode;
    read_field_declaration(entry, kind_word, 0);
    add_field(entry);

    VrmlFile& file = token_file();
    char token[Tokenfile::token_size];
    // Peeking leaves the token in place, so the value readers below still get the first token of
    // the value.
    file.peek_token(token);
    if (std::strcmp(token, "IS") != 0) {
        const int kind = entry->field_kind;
        if (kind != kExposedField && kind != kPlainField)
            return;
        if (entry->field->type_id() == kSFNode)
            static_cast<SFNode*>(entry->field)->record_text();
        else if (entry->field->type_id() == kMFNode)
            static_cast<MFNode*>(entry->field)->record_texts();
        else
            entry->field->parse();
        return;
    }

    file.get_token(token, 0);
    char interface_name[Tokenfile::token_size];
    file.get_token(interface_name, 0);
    VrmlNode* instance = vrml_state().current_proto_instance;
    // Outside a prototype instance p is -1 as well, so past the check below instance is not null.
    const int p = instance ? instance->fields->index_of(interface_name) : -1;
    if (p < 0) {
        file.report_location(0);
        std::cout << "Script::parse_field, type [" << kind_word
                  << "], IS reference to unknown field [" << interface_name << "]" << std::endl;
        return;
    }
    const int s = fields->index_of(entry->name);
    switch (entry->field_kind) {
    case kEventOut:
        // An eventOut leads outward, from script field s to interface field p. The default case,
        // which includes exposedField, swaps nodes and indexes to lead inward.
        entry->field->add_route(new Route{this, instance, s, p});
        break;
    case kPlainField:
        // The entry now shares the instance's Field object, so its own is deleted first and
        // owns_field is cleared.
        if (entry->owns_field)
            delete entry->field;
        entry->field = instance->get_field(p);
        entry->owns_field = false;
        break;
    default:
        instance->get_field(p)->add_route(new Route{instance, this, p, s});
        break;
    }
}

void Script::compile()
{
    // Dropped first, so that the early return below cannot leave a program from an earlier url in
    // place.
    program.reset();
    const auto* url = field_at<MFString>(0);
    const std::string text = url->size() > 0 ? url->at(0)->value : std::string();
    bool inline_script = false;
    // compare stops at the end of a shorter text, so an empty url just fails to match. Case
    // counts: "JavaScript:" is refused.
    for (const char* prefix : kScriptPrefixes)
        inline_script = inline_script || text.compare(0, kScriptPrefixLength, prefix) == 0;
    if (!inline_script) {
        report_location_if_reading();
        std::cout << "Script Error: only inline VrmlScript and JavaScript supported" << std::endl;
        return;
    }
    program.reset(new VsProgram(text.c_str() + kScriptPrefixLength));
    program->set_name(file_name.c_str(), line);
    VsSymbolTableScope scope(fields);
    program->compile();
    program->call("initialize", 0, nullptr);
}

void Script::event_in(int field_index, Field* value)
{
    if (field_index < 0 || field_index >= field_count()) {
        report_unknown_event_field(field_index);
        return;
    }
    Field* field = get_field(field_index);
    const int have = value ? value->type_id() : -1;
    const int want = field->type_id();
    // SFFloat and SFTime stand in for each other, but an SFInt32 sent to an SFFloat field is
    // refused.
    const bool times = (have == kSFFloat || have == kSFTime) && (want == kSFFloat || want == kSFTime);
    if (have != want && !times) {
        std::cout << "Event error: " << (value ? value->type_name() : "no value") << " sent to "
                  << field->type_name() << " " << fields->entry(field_index)->name
                  << " in node " << type_name << std::endl;
        return;
    }
    // Stored before the call, since the function is handed the node's own field and not the
    // sender's.
    VrmlNode::event_in(field_index, value);
    if (field_index < kStandardFieldCount || !program)
        return;
    VsSymbolTableScope scope(fields);
    auto* entry = static_cast<VsVariableNode*>(fields->entry(field_index));
    SFTime time_stamp(0);
    Field* arguments[2] = {entry->field, &time_stamp};
    program->call(entry->name, 2, arguments);
    for (int i = 0; i < field_count(); i++) {
        auto* e = static_cast<VsVariableNode*>(fields->entry(i));
        if (e->changed) {
            // Cleared before sending, so an event that leads back to this node does not find the
            // same mark again. A field assigned twice in one call sends one event, with its last
            // value.
            e->changed = 0;
            if (e->field)
                e->field->send_event();
        }
    }
}
