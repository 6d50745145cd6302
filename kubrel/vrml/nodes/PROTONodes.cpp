#include "vrml/nodes/PROTONodes.h"

#include "process/exit_program.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/Route.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/field_reading.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

// Instances nested deeper than this are refused: the reader recurses once
// per level.
const int kMaxInstanceDepth = 64;

bool equal(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// A copy of an interface field in which node values keep their text and
// node: copying must not build them (a default may name the prototype
// itself, and IS builds them afresh anyway).
Field* copy_interface_field(const Field* field)
{
    if (field->type_id() == kSFNode) {
        const SFNode* source = static_cast<const SFNode*>(field);
        SFNode* copy = new SFNode;
        copy->type_filter = source->type_filter;
        copy->node = source->node;
        copy->shared = source->node ? 1 : 0;
        copy->node_text = source->node_text;
        copy->origin = source->origin;
        return copy;
    }
    if (field->type_id() == kMFNode) {
        MFNode* copy = new MFNode;
        for (const Field* element : static_cast<const MFNode*>(field)->elements)
            copy->elements.push_back(copy_interface_field(element));
        return copy;
    }
    return field->create_copy();
}

VsVariableNode* copy_interface_entry(const VsSymbolNode* entry)
{
    const Field* field = entry->get_field_p();
    VsVariableNode* copy = new VsVariableNode(entry->name, field ? copy_interface_field(field) : nullptr,
                                              entry->get_field_type());
    if (entry->kind() == 9)
        copy->changed = static_cast<const VsVariableNode*>(entry)->changed;
    return copy;
}

void delete_entries(VsSymbolTable* table)
{
    for (VsSymbolNode* entry : table->entries)
        delete entry;
    table->entries.clear();
    table->reset_cache();
}

// Skips a bracketed list; brackets inside strings and comments do not count.
void skip_bracketed(VrmlFile& file)
{
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    int depth = 1;
    bool comment = false;
    bool string = false;
    int previous = 0;
    for (;;) {
        int c = file.get_char();
        if (c == 0)
            break;
        if (c == '#' && !string)
            comment = true;
        else if (c == '\n')
            comment = false;
        else if (c == '"' && previous != '\\' && !comment)
            string = !string;
        else if (c == '[' && !comment && !string)
            depth++;
        else if (c == ']' && !comment && !string && --depth == 0)
            break;
        previous = c;
    }
    file.current_char = ' ';
}

// Steps over one statement of a library file that is not a PROTO: blocks,
// lists and strings whole, so that words inside them are not taken for the
// keyword.
void skip_statement_part(VrmlFile& file)
{
    char token[Tokenfile::token_size];
    file.peek_token(token);
    if (token[0] == '{') {
        file.skip_block();
    } else if (token[0] == '[') {
        skip_bracketed(file);
    } else if (token[0] == '"') {
        SFString text;
        text.parse();
    } else {
        file.get_token(token, 0);
    }
}

// Puts a value back on every path out of a nested read.
template <class T>
class Restore
{
public:
    Restore(T& place, T value) : place_(place), saved_(place) { place = value; }
    ~Restore() { place_ = saved_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& place_;
    T saved_;
};

}  // namespace

PROTO::PROTO()
{
    set_type(kPrototypeType, "PROTO");
    fields->repeat_lookup = 1;
}

PROTO::PROTO(const PROTO& source)
    : VrmlNode(),
      body(source.body),
      body_nodes(source.body_nodes),
      origin(source.origin),
      file_prototypes(source.file_prototypes)
{
    set_type(source.type_code, source.type_name);
    for (const VsSymbolNode* entry : source.fields->entries)
        add_field(copy_interface_entry(entry));
}

PROTO::~PROTO() = default;

VrmlNode* PROTO::create_copy() const
{
    return new PROTO(*this);
}

int PROTO::category() const
{
    return 4;
}

bool PROTO::same_prototype(const PROTO& other) const
{
    return equal(type_name, other.type_name) && body == other.body;
}

void PROTO::parse()
{
    parse_interface(type_code == kPrototypeType);
    parse_body();
}

void PROTO::parse_interface(int read_default)
{
    VrmlFile& file = token_file();
    char name[Tokenfile::token_size];
    file.get_token(name, 0);
    set_type(type_code, name);
    file.expect_char('[');
    // Node defaults are recorded as text of this prototype.
    Restore<const PROTO*> origin_of_defaults(vrml_state().text_origin, this);
    char token[Tokenfile::token_size];
    for (;;) {
        if (!file.get_token(token, 0) || token[0] == ']')
            break;
        VsVariableNode* entry = new VsVariableNode;
        add_field(entry);
        read_field_declaration(entry, token, read_default);
    }
}

void PROTO::parse_body()
{
    VrmlFile& file = token_file();
    body.clear();
    int c;
    do {
        c = file.get_char();
    } while (c != 0 && c != '{');
    if (c == '{') {
        body.push_back('{');
        int depth = 1;
        bool comment = false;
        for (;;) {
            c = file.get_char();
            if (c == 0)
                break;
            body += static_cast<char>(c);
            if (c == '#') {
                comment = true;
            } else if (c == '\n') {
                comment = false;
            } else if (!comment && c == '{') {
                depth++;
            } else if (!comment && c == '}' && --depth < 1) {
                return;
            }
        }
    }
    std::cout << "Error: unexpected EOF when parsing PROTO body" << std::endl;
}

void PROTO::print() const
{
    std::cout << "PROTO ";
    VrmlNode::print();
    std::cout << "[" << std::endl;
    fields->print();
    std::cout << std::endl << "]" << std::endl << "{" << std::endl << body << std::endl << "}" << std::endl;
}

void PROTO::instantiate()
{
    VrmlState& state = vrml_state();
    VrmlFile& file = token_file();
    if (state.reading_instance_fields) {
        // Built when the enclosing instance's body uses the value.
        file.skip_block();
        return;
    }
    if (body.empty()) {
        file.report_location(0);
        std::cout << "PROTO has no definition (maybe its file wasn't found)" << std::endl;
        file.skip_block();
        return;
    }
    // The text this instance is written in comes from a chain of prototype
    // bodies and defaults; meeting this prototype there again would repeat
    // for ever.
    for (const PROTO* text = state.text_origin; text; text = text->origin) {
        if (same_prototype(*text)) {
            file.report_location(0);
            std::cout << "PROTO [" << type_name << "] instantiates itself, not built" << std::endl;
            file.skip_block();
            return;
        }
    }
    int depth = 0;
    for (VrmlNode* outer = state.current_proto_instance; outer;
         outer = static_cast<PROTO*>(outer)->previous_instance)
        depth++;
    if (depth >= kMaxInstanceDepth) {
        file.report_location(0);
        std::cout << "PROTO [" << type_name << "] nested more than " << kMaxInstanceDepth
                  << " deep, not built" << std::endl;
        file.skip_block();
        return;
    }

    origin = state.text_origin;
    previous_instance = state.current_proto_instance;
    Restore<VrmlNode*> instance(state.current_proto_instance, this);

    // The values given: node values are kept as text and built where the
    // body uses them.
    {
        Restore<int> reading(state.reading_instance_fields, 1);
        Restore<int> defer(file.defer_use, 1);
        file.read_braced_tokens([this, &file](const char* token) {
            VsSymbolNode* entry = fields->find(token);
            Field* field = entry ? entry->get_field_p() : nullptr;
            if (field) {
                if (entry->kind() == 9)
                    static_cast<VsVariableNode*>(entry)->changed = 1;
                if (field->type_id() == kSFNode) {
                    static_cast<SFNode*>(field)->record_text();
                } else if (field->type_id() == kMFNode) {
                    static_cast<MFNode*>(field)->record_texts();
                } else {
                    field->clear();
                    field->parse();
                }
            } else if (equal(token, "ROUTE")) {
                parse_route();
            } else {
                file.report_location(0);
                std::cout << "Unknown field [" << token << "], in PROTO, aborting" << std::endl;
                exit_program(1);
            }
            return true;
        });
    }

    VsSymbolTable* interfaces = state.proto_interface_table;
    interfaces->store_state();
    for (VsSymbolNode* entry : fields->entries)
        interfaces->add(entry);
    {
        CurrentTokenFileGuard guard;
        VrmlFile reader;
        reader.set_file_name(std::string("PROTO ") + type_name);
        reader.read_from_string(body.c_str());
        state.current_token_file = &reader;
        Restore<const PROTO*> text(state.text_origin, this);
        PROTOList& list = *state.proto_list;
        size_t listed = list.declarations.size();
        for (VrmlNode* declaration : file_prototypes)
            list.add(declaration);

        body_nodes.clear();
        reader.read_braced_tokens([this](const char* token) {
            body_nodes.push_back(parse_node(token, kAnyNodeType));
            return true;
        });
        // Values the body never used by IS are built all the same.
        for (VsSymbolNode* entry : fields->entries) {
            if (entry->kind() != 9 || !static_cast<VsVariableNode*>(entry)->changed)
                continue;
            Field* field = entry->get_field_p();
            if (!field)
                continue;
            if (field->type_id() == kSFNode) {
                static_cast<SFNode*>(field)->instantiate();
            } else if (field->type_id() == kMFNode) {
                for (Field* element : static_cast<MFNode*>(field)->elements)
                    static_cast<SFNode*>(element)->instantiate();
            }
        }
        // Declarations made in the body stay; only the file's are dropped.
        listed = std::min(listed, list.declarations.size());
        auto first = list.declarations.begin() + static_cast<std::ptrdiff_t>(listed);
        for (VrmlNode* declaration : file_prototypes) {
            auto found = std::find(first, list.declarations.end(), declaration);
            if (found != list.declarations.end())
                list.declarations.erase(found);
        }
    }
    interfaces->restore_state();
}

EXTERNPROTO::EXTERNPROTO()
{
    set_type(kExternPrototypeType, "EXTERNPROTO");
}

void EXTERNPROTO::parse()
{
    parse_interface(0);
    int own_fields = field_count();
    url.parse();
    if (url.size() == 0) {
        VrmlFile nothing;
        nothing.set_file_name("");
        nothing.report_location(0);
        std::cout << "could not open EXTERNPROTO file []" << std::endl;
        return;
    }
    // Alternatives are tried in order; the first one read wins.
    for (int i = 0; i < url.size(); i++) {
        std::string location = url.at(i)->value;
        std::cout << "EXTERNPROTO in [" << location << "]" << std::endl;
        std::string fragment;
        size_t hash = location.find('#');
        if (hash != std::string::npos) {
            fragment = location.substr(hash + 1);
            location.resize(hash);
        }
        if (read_from_file(location, fragment, own_fields))
            return;
    }
}

bool EXTERNPROTO::read_from_file(const std::string& name, const std::string& fragment, int own_fields)
{
    VrmlState& state = vrml_state();
    CurrentTokenFileGuard guard;
    VrmlFile reader;
    reader.set_file_name(name);
    // Only regular files: a FIFO or a device could block the reader. A file
    // whose declarations lead back to it is not read again.
    std::string identity;
    bool regular = regular_file_identity(name, &identity);
    identity = "EXTERNPROTO " + identity;
    std::vector<std::string>& chain = state.files_being_read;
    if (regular && std::find(chain.begin(), chain.end(), identity) != chain.end()) {
        reader.report_location(0);
        std::cout << "EXTERNPROTO file [" << name << "] refers to itself, not read again" << std::endl;
        return false;
    }
    if (!regular || !reader.open(name)) {
        reader.report_location(0);
        std::cout << "could not open EXTERNPROTO file [" << name << "]" << std::endl;
        return false;
    }
    FileBeingRead reading(identity);

    // The file's own declarations see each other, not the scene's.
    state.proto_list->store_state();
    PROTO* chosen = nullptr;
    std::vector<VrmlNode*> earlier;
    char token[Tokenfile::token_size];
    while (!chosen && !reader.at_end()) {
        reader.peek_token(token);
        if (!equal(token, "PROTO")) {
            skip_statement_part(reader);
            continue;
        }
        reader.get_token(token, 0);
        PROTO* candidate = new PROTO;
        adopt_node(candidate);
        state.proto_list->add(candidate);
        candidate->parse();
        candidate->file_prototypes = earlier;
        if (fragment.empty() || fragment == candidate->type_name)
            chosen = candidate;
        else
            earlier.push_back(candidate);
    }
    state.proto_list->restore_state();
    if (!chosen) {
        reader.report_location(0);
        std::cout << "no PROTO [" << fragment << "] in EXTERNPROTO file [" << name << "]" << std::endl;
        return false;
    }

    int file_fields = chosen->field_count();
    if (file_fields != own_fields)
        std::cout << "Error: EXTERNPROTO/PROTO parameter mismatch: " << own_fields << "/" << file_fields
                  << " parameters respectively" << std::endl;
    // The file's declarations, with their defaults, are the interface.
    delete_entries(fields);
    for (const VsSymbolNode* entry : chosen->fields->entries)
        add_field(copy_interface_entry(entry));
    body = chosen->body;
    file_prototypes = chosen->file_prototypes;
    return true;
}

VrmlNode* prototype_target(VrmlNode* node)
{
    for (int step = 0; node && (node->type_code == kPrototypeType || node->type_code == kExternPrototypeType);
         step++) {
        PROTO* instance = dynamic_cast<PROTO*>(node);
        if (!instance || instance->body_nodes.empty() || step == kMaxInstanceDepth)
            return nullptr;
        node = instance->body_nodes.front();
    }
    return node;
}
