#pragma once

#include "math/Vector.h"
#include "vrml/fields/Field.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/sf_field_bases.h"

#include <cstdint>
#include <string>

class VrmlNode;
class PROTO;

// How values are read in VRML 2.0: from the library's current token file,
// and any value may be "IS <interface name>" inside a PROTO body (the value
// of that interface field when it has the same type; SFFloat and SFTime
// accept each other). A node value at the end of the input is still read
// (and reported as an unknown type); the texts of a node list end where
// only separators and comments are left, which stay in the texts.
struct Vrml2FieldReading {
    static constexpr bool kIsReferences = true;
    static bool starts_with_is(int c);
    static Field* read_is_reference(int wanted_type_id);
    static Field* interface_after_is();

    static VrmlFile& token_file();
    static constexpr bool kNodeAtEndOfInput = true;
    static bool node_texts_end(VrmlFile& file) { return file.at_end(); }
};

// The classes and ids the shared bases and operator rules see (declaring
// the classes named here).
using SFFieldClasses = vrml_fields::SFClasses<Field, class SFBool, class SFFloat, class SFInt32,
                                              kSFBool, kSFFloat, kSFTime, kSFInt32,
                                              Vrml2FieldReading, field_type_name>;

// The single-valued fields: those named as in VRML 1.0, and the ones below.
#include "vrml/fields/shared_sf_classes.inc"

class SFTime : public SFFloat
{
public:
    SFTime() = default;
    explicit SFTime(double v) : SFFloat(v) {}
    static constexpr int kTypeId = kSFTime;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFTime"; }
    Field* create_copy() const override { return new SFTime(value); }
};

class SFInt32 : public vrml_fields::SFIntBase<SFFieldClasses>
{
public:
    using SFIntBase::SFIntBase;
};

// A node value. Nodes belong to the per-load owner (adopt_node), so a field
// never deletes its node; `shared` still tells whether the node came from
// USE. PROTO interfaces and Script declarations keep the value as recorded
// text (node_text), from which every copy builds its own node.
class SFNode : public vrml_fields::SFNodeBase<SFFieldClasses, kSFNode, VrmlNode, 59>
{
public:
    // The prototype whose text node_text was recorded from (vrml_state's
    // text_origin at the time); it is current again while the text is built.
    const PROTO* origin = nullptr;

    SFNode() = default;
    // Holds the node (owned), with the node's type code as filter.
    explicit SFNode(VrmlNode* node);

    void parse() override;
    // The node a type name just read names (parse_node).
    void read_named(const char* type_name);
    // Reads one node value while recording its text into node_text; Inline
    // nodes inside it do not read their files. The node built is not kept.
    void record_text();
    // Builds node from node_text; 0 when the text is empty, else 1.
    int instantiate();

    // node = the argument, shared = node_from_use.
    void set_node(VrmlNode* node);
    // An empty node of the load.
    void set_empty_node();
    void set_value(const Field* source) override;
    // A deep copy of the node (built from node_text first when there is no
    // node); the copy owns it.
    Field* create_copy() const override;
};

