#include "vrml/nodes/PROTONodes.h"

#include "process/work_meter.h"
#include "file/printable_text.h"

#include "process/exit_program.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/Route.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/field_reading.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string_view>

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

// The words, braces and brackets of VRML text. Strings and comments are
// left out: no word in them makes a node.
std::vector<std::string_view> text_tokens(std::string_view text)
{
    auto is_space = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == ','; };
    auto ends_word = [&](char c) { return is_space(c) || std::strchr("#\"{}[]", c); };
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (is_space(c)) {
            i++;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                i++;
        } else if (c == '"') {
            for (i++; i < text.size() && text[i] != '"'; i++)
                if (text[i] == '\\')
                    i++;
            i++;
        } else if (ends_word(c)) {
            tokens.push_back(text.substr(i++, 1));
        } else {
            size_t start = i;
            while (i < text.size() && !ends_word(text[i]))
                i++;
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

// The index of the bracket or brace that closes the one at open, or end.
size_t closing(const std::vector<std::string_view>& tokens, size_t open, size_t end)
{
    const std::string_view opening = tokens[open];
    const std::string_view closer = opening == "[" ? "]" : "}";
    int depth = 0;
    for (size_t i = open; i < end; i++) {
        if (tokens[i] == opening)
            depth++;
        else if (tokens[i] == closer && --depth == 0)
            return i;
    }
    return end;
}

// Declarations inside a body are counted this deep, and as nothing below.
const int kMaxCountedDeclarationDepth = 8;

// The nodes the tokens from..end make when read: one per node type followed
// by "{", an instance at what its prototype makes; USE shares a node. IS
// references are counted by field name into is_uses (when given).
int64_t count_nodes(const std::vector<std::string_view>& tokens, size_t from, size_t end,
                    std::vector<std::pair<std::string, int64_t>>* is_uses, int depth)
{
    // Declarations in the text, counted once each: interface and body.
    std::vector<std::pair<std::string_view, int64_t>> declared;
    int64_t nodes = 0;
    for (size_t i = from; i < end; i++) {
        const std::string_view word = tokens[i];
        if ((word == "USE" || word == "IS") && i + 1 < end) {
            i++;
            if (word == "IS" && is_uses) {
                auto use = std::find_if(is_uses->begin(), is_uses->end(),
                                        [&](const auto& entry) { return entry.first == tokens[i]; });
                if (use == is_uses->end())
                    is_uses->emplace_back(std::string(tokens[i]), 1);
                else
                    use->second++;
            }
        } else if ((word == "PROTO" || word == "EXTERNPROTO") && i + 2 < end && tokens[i + 2] == "[") {
            size_t last = closing(tokens, i + 2, end);
            if (word == "PROTO" && last + 1 < end && tokens[last + 1] == "{")
                last = closing(tokens, last + 1, end);
            int64_t count = 0;
            if (depth < kMaxCountedDeclarationDepth)
                count = count_nodes(tokens, i + 3, last, nullptr, depth + 1);
            declared.emplace_back(tokens[i + 1], count);
            i = last;
        } else if (i + 1 < end && tokens[i + 1] == "{") {
            const std::string name(word);
            auto local = std::find_if(declared.rbegin(), declared.rend(),
                                      [&](const auto& entry) { return entry.first == word; });
            if (local != declared.rend()) {
                nodes = capped_sum(nodes, capped_sum(local->second, 1));
            } else if (is_builtin_node_type(name.c_str())) {
                nodes = capped_sum(nodes, 1);
            } else if (VrmlNode* declaration = vrml_state().proto_list->find(name.c_str())) {
                nodes = capped_sum(nodes, static_cast<PROTO*>(declaration)->nodes_an_instance_makes());
            }
        }
    }
    return nodes;
}

int64_t nodes_in_text(const std::string& text)
{
    std::vector<std::string_view> tokens = text_tokens(text);
    return count_nodes(tokens, 0, tokens.size(), nullptr, 0);
}

// The nodes building a node value makes (none for other values).
int64_t nodes_in_value(const Field* field)
{
    if (!field)
        return 0;
    if (field->type_id() == kSFNode)
        return nodes_in_text(static_cast<const SFNode*>(field)->node_text);
    int64_t nodes = 0;
    if (field->type_id() == kMFNode)
        for (const Field* element : static_cast<const MFNode*>(field)->elements)
            nodes = capped_sum(nodes, nodes_in_value(element));
    return nodes;
}

// What packed values a list shares, null for other fields.
const void* packed_identity(const Field* field)
{
    switch (field->type_id()) {
    case kMFColor:
        return static_cast<const MFColor*>(field)->packed_identity();
    case kMFFloat:
        return static_cast<const MFFloat*>(field)->packed_identity();
    case kMFInt32:
        return static_cast<const MFInt32*>(field)->packed_identity();
    case kMFRotation:
        return static_cast<const MFRotation*>(field)->packed_identity();
    case kMFString:
        return static_cast<const MFString*>(field)->packed_identity();
    case kMFVec2f:
        return static_cast<const MFVec2f*>(field)->packed_identity();
    case kMFVec3f:
        return static_cast<const MFVec3f*>(field)->packed_identity();
    default:
        return nullptr;
    }
}

// A value in a key: a packed list by the values it shares (kept alive with
// the key), so that a list handed on by IS is not written out again.
void append_value_key(const Field* field, std::string& key)
{
    std::string text;
    if (const void* packed = packed_identity(field))
        text = "@" + std::to_string(reinterpret_cast<uintptr_t>(packed));
    else
        field->to_string(text);
    // Type and length first: no value's text runs into the next.
    key += std::to_string(field->type_id()) + ":" + std::to_string(text.size()) + ":" + text;
}

bool is_node_value(const Field* field)
{
    return field->type_id() == kSFNode || field->type_id() == kMFNode;
}

bool among(const std::vector<VrmlNode*>& nodes, const VrmlNode* node)
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

}  // namespace

int64_t value_copy_work(const Field* field)
{
    if (!field)
        return 0;
    switch (field->type_id()) {
    case kSFString:
        return capped_product(static_cast<int64_t>(static_cast<const SFString*>(field)->value.size()), 2);
    case kSFNode:
        return capped_product(static_cast<int64_t>(static_cast<const SFNode*>(field)->node_text.size()), 2);
    case kMFNode: {
        int64_t work = 0;
        for (const Field* element : static_cast<const MFNode*>(field)->elements)
            work = capped_sum(work, value_copy_work(element));
        return work;
    }
    default:
        if (const auto* list = dynamic_cast<const MFField*>(field))
            return packed_identity(list) ? 0 : capped_product(static_cast<int64_t>(list->size()), 16);
        return 0;
    }
}

void draw_copy_work(int64_t units)
{
    if (!draw_work(units))
        refuse_scene(work_refusal("prototype values copied"));
}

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
      declaration(source.declaration ? source.declaration : &source),
      file_prototypes(source.file_prototypes),
      foreseen(source.foreseen)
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
    foresee_instances();
}

void PROTO::foresee_instances()
{
    std::vector<std::string_view> tokens = text_tokens(body);
    foreseen = Foreseen{};
    foreseen.body_node_count = count_nodes(tokens, 0, tokens.size(), &foreseen.is_uses, 0);
    for (const VsSymbolNode* entry : fields->entries)
        foreseen.value_node_counts.push_back(nodes_in_value(entry->get_field_p()));
}

int64_t PROTO::nodes_an_instance_makes() const
{
    const auto& [body_node_count, is_uses, value_node_counts] = foreseen;
    int64_t nodes = capped_sum(body_node_count, 1);
    for (size_t i = 0; i < fields->entries.size() && i < value_node_counts.size(); i++) {
        const VsSymbolNode* entry = fields->entries[i];
        auto use = std::find_if(is_uses.begin(), is_uses.end(),
                                [&](const auto& named) { return equal(named.first.c_str(), entry->name); });
        int64_t uses = use == is_uses.end() ? 0 : use->second;
        const Field* field = entry->get_field_p();
        // A list is built in the interface once and copied at every use.
        if (uses > 0 && field && field->type_id() == kMFNode)
            uses++;
        // A value given is built once even where the body never uses it.
        bool given = entry->kind() == 9 && static_cast<const VsVariableNode*>(entry)->changed;
        if (given)
            uses = std::max<int64_t>(uses, 1);
        if (uses > 0) {
            int64_t value = given ? nodes_in_value(field) : value_node_counts[i];
            nodes = capped_sum(nodes, capped_product(uses, value));
        }
    }
    return nodes;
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
    body = SharedText();
    std::string text;
    int c;
    do {
        c = file.get_char();
    } while (c != 0 && c != '{');
    if (c == '{') {
        text.push_back('{');
        int depth = 1;
        bool comment = false;
        for (;;) {
            c = file.get_char();
            if (c == 0)
                break;
            text += static_cast<char>(c);
            if (c == '#') {
                comment = true;
            } else if (c == '\n') {
                comment = false;
            } else if (!comment && c == '{') {
                depth++;
            } else if (!comment && c == '}' && --depth < 1) {
                body = std::move(text);
                return;
            }
        }
    }
    body = std::move(text);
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
            std::cout << "PROTO [" << printable_text(type_name) << "] instantiates itself, not built"
                      << std::endl;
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
        std::cout << "PROTO [" << printable_text(type_name) << "] nested more than " << kMaxInstanceDepth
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
                std::cout << "Unknown field [" << printable_text(token) << "], in PROTO, aborting"
                          << std::endl;
                exit_program(1);
            }
            return true;
        });
    }

    // Refused before the first body node when the whole would pass the
    // limit: doubling prototypes make millions of nodes from a few lines.
    expect_nodes(nodes_an_instance_makes() - 1);
    // The instance copied its interface (values given by IS were drawn as
    // they were read).
    int64_t copied = 0;
    for (const VsSymbolNode* entry : fields->entries)
        copied = capped_sum(copied, value_copy_work(entry->get_field_p()));
    draw_copy_work(copied);
    copied = 0;

    // What a body read for another instance must have been read with: the
    // depth, the chain of prototype texts and the values given.
    auto shared = std::make_unique<SharedBody>();
    std::string key = std::to_string(depth) + "\n";
    for (const PROTO* text = origin; text; text = text->origin)
        key += std::to_string(reinterpret_cast<uintptr_t>(text->declaration ? text->declaration : text)) + " ";
    key += "\n";
    bool shareable = true;
    for (const VsSymbolNode* entry : fields->entries) {
        const Field* field = entry->get_field_p();
        if (!field || entry->kind() != 9 || !static_cast<const VsVariableNode*>(entry)->changed)
            continue;
        // A node value given is text whose USE finds what is defined here.
        if (is_node_value(field)) {
            shareable = false;
            break;
        }
        key += std::string(entry->name) + "\n";
        append_value_key(field, key);
        shared->values.emplace_back(field->create_copy());
        copied = capped_sum(copied, value_copy_work(field));
    }
    // The values given went into the key and were copied once more.
    draw_copy_work(copied);

    VsSymbolTable* interfaces = state.proto_interface_table;
    interfaces->store_state();
    const int interface_floor = interfaces->size();
    for (VsSymbolNode* entry : fields->entries)
        interfaces->add(entry);
    {
        PROTOList& list = *state.proto_list;
        size_t listed = list.declarations.size();
        for (VrmlNode* prototype : file_prototypes)
            list.add(prototype);

        body_nodes.clear();
        auto read_before = state.shared_bodies.end();
        if (shareable)
            read_before = state.shared_bodies.find({declaration ? declaration : this, key});
        if (read_before != state.shared_bodies.end() && reads_alike(*read_before->second)) {
            body_nodes = read_before->second->body_nodes;
        } else {
            // Each body read costs some 64 ns a byte (numbers parsed, fields
            // and nodes made).
            if (!draw_work(capped_product(static_cast<int64_t>(body.size()), 64)))
                refuse_scene(work_refusal("prototype bodies read"));
            BodyProbe probe;
            probe.def_floor = static_cast<int>(state.def_table.entries.size());
            probe.interface_floor = interface_floor;
            BodyProbe* outer = state.body_probe;
            {
                Restore<BodyProbe*> probing(state.body_probe, &probe);
                read_body();
            }
            if (outer) {
                outer->lowest_def = std::min(outer->lowest_def, probe.lowest_def);
                outer->lowest_interface = std::min(outer->lowest_interface, probe.lowest_interface);
                for (const auto& [name, node] : probe.lookups)
                    if (!among(file_prototypes, node))
                        outer->lookups.emplace(name, node);
            }
            if (shareable && probe.self_contained()) {
                shared->lookups = std::move(probe.lookups);
                shared->body_nodes = body_nodes;
                state.shared_bodies[{declaration ? declaration : this, std::move(key)}] = std::move(shared);
            }
        }
        // Declarations made in the body stay; only the file's are dropped.
        listed = std::min(listed, list.declarations.size());
        auto first = list.declarations.begin() + static_cast<std::ptrdiff_t>(listed);
        for (VrmlNode* prototype : file_prototypes) {
            auto found = std::find(first, list.declarations.end(), prototype);
            if (found != list.declarations.end())
                list.declarations.erase(found);
        }
    }
    interfaces->restore_state();
}

bool PROTO::reads_alike(const SharedBody& read) const
{
    // The file's own declarations come first, as they do while a body is read.
    const PROTOList& list = *vrml_state().proto_list;
    for (const auto& [name, node] : read.lookups) {
        const char* wanted = name.c_str();
        auto own = std::find_if(file_prototypes.rbegin(), file_prototypes.rend(),
                                [wanted](const VrmlNode* prototype) { return equal(prototype->type_name, wanted); });
        if ((own != file_prototypes.rend() ? *own : list.find(wanted)) != node)
            return false;
    }
    return true;
}

void PROTO::read_body()
{
    VrmlState& state = vrml_state();
    CurrentTokenFileGuard guard;
    VrmlFile reader;
    reader.set_file_name(std::string("PROTO ") + type_name);
    reader.read_from_string(body.c_str());
    state.current_token_file = &reader;
    Restore<const PROTO*> text(state.text_origin, this);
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
        std::cout << "EXTERNPROTO in [" << printable_text(location) << "]" << std::endl;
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
        std::cout << "EXTERNPROTO file [" << printable_text(name)
                  << "] refers to itself, not read again" << std::endl;
        return false;
    }
    if (!regular || !reader.open(name)) {
        reader.report_location(0);
        std::cout << "could not open EXTERNPROTO file [" << printable_text(name) << "]" << std::endl;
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
    weigh_file(identity.substr(std::strlen("EXTERNPROTO ")), reader.text_bytes);
    state.proto_list->restore_state();
    if (!chosen) {
        reader.report_location(0);
        std::cout << "no PROTO [" << printable_text(fragment) << "] in EXTERNPROTO file ["
                  << printable_text(name) << "]" << std::endl;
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
    foreseen = chosen->foreseen;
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
