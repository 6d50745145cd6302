#pragma once

#include "vrml/fields/MFFields.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/scene/vrml_state.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Prototypes. ALGORITHM: a declaration keeps its interface (field table with
// defaults, node values as text) and its body as raw text. An instance is a
// copy of the declaration that reads the values given to it (node values
// again as text, USE deferred), puts its interface where IS finds it, and
// reads the body text through a token file of its own; the nodes so made are
// its body nodes, and the first one is what the instance stands for.
//
// A body is read once for all instances that would make the same nodes of
// it: those of one declaration given the same values (no node values), at
// the same depth along the same chain of prototype texts, where the body
// took nothing from outside itself but prototypes that still resolve the
// same. Such instances share the body nodes (SharedBody).
//
// Every node involved belongs to the per-load owner: copies of an instance
// share its body nodes, and a node that IS hands to a body stays referred to
// by the interface field too.

// Text kept once and shared by every copy that holds it: a prototype's body
// is not copied into each of its instances. Never changed once made; a new
// value replaces it.
class SharedText
{
public:
    SharedText() = default;
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : empty_text(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(const SharedText& a, const SharedText& b)
    {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    static const std::string& empty_text()
    {
        static const std::string empty;
        return empty;
    }
    std::shared_ptr<const std::string> text_;
};

const int kPrototypeType = 56;
const int kExternPrototypeType = 57;

class PROTO : public VrmlNode
{
public:
    // From the first "{" to the matching "}" inclusive; empty without one.
    SharedText body;
    // The nodes one instantiation made, in body order (null for a ROUTE);
    // not owned, shared with copies.
    std::vector<VrmlNode*> body_nodes;
    VrmlNode* previous_instance = nullptr;
    // The prototype whose text this instance was written in (null for scene
    // text); declarations have none.
    const PROTO* origin = nullptr;
    // The declaration this instance was made from; null for a declaration.
    const PROTO* declaration = nullptr;
    // Declarations read from the same file before this one (an EXTERNPROTO's
    // library file): visible while the body is read.
    std::vector<VrmlNode*> file_prototypes;
    // What one instance makes, foreseen from the declaration's text: the
    // nodes of the body (an instance in it at its prototype's count), how
    // often the body hands each interface field on by IS, and the nodes of
    // each interface field's value, in field order.
    struct Foreseen {
        int64_t body_node_count = 0;
        std::vector<std::pair<std::string, int64_t>> is_uses;
        std::vector<int64_t> value_node_counts;
    };
    Foreseen foreseen;

    PROTO();
    // Type code and name, the interface with its values (node values as
    // text and node, nothing built), the body and the body nodes.
    PROTO(const PROTO& source);
    ~PROTO() override;

    VrmlNode* create_copy() const override;
    // "name [ interface ] { body }" after the keyword PROTO.
    void parse() override;
    int category() const override;
    void print() const override;

    // Reads the instance's values "{ name value ... }" and builds the body.
    void instantiate();
    // Same name and body: an instance of it inside its own text never ends.
    bool same_prototype(const PROTO& other) const;
    // The nodes an instance with these values makes, itself included.
    int64_t nodes_an_instance_makes() const;

protected:
    // The name, "[" and the declarations up to "]"; with read_default,
    // exposedField and field declarations read their default.
    void parse_interface(int read_default);
    void parse_body();
    // Reads the body text into body_nodes, with this instance's interface
    // where IS finds it.
    void read_body();
    // Whether the prototype names a body read of the same key looked up
    // still find what they found then.
    bool reads_alike(const SharedBody& read) const;
    // Sets the counts above from the interface and the body.
    void foresee_instances();
};

class EXTERNPROTO : public PROTO
{
public:
    MFString url;  // not in the field table

    EXTERNPROTO();
    // "name [ interface ] url": the interface and body of the PROTO the url
    // names ("file#name", or the file's first PROTO), tried in url order.
    void parse() override;

private:
    bool read_from_file(const std::string& name, const std::string& fragment, int own_fields);
};

// The units of work (work_meter.h) a copy of the field's value costs: 16 for
// each value of a list that does not share its packed values, 2 for each
// byte of a string or of a node value's text; values of a fixed size cost
// nothing. field may be null.
int64_t value_copy_work(const Field* field);
// Draws units for a copy of values from the work meter; past the budget the
// scene is refused as "prototype values copied".
void draw_copy_work(int64_t units);

// What a node stands for in a scene: a PROTO instance's first body node,
// followed through instances whose first body node is again one; null for an
// instance without body nodes. Other nodes stand for themselves.
VrmlNode* prototype_target(VrmlNode* node);
