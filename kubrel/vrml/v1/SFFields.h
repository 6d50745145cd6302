#pragma once

#include "math/Vector.h"
#include "vrml/fields/sf_field_bases.h"
#include "vrml/v1/Field.h"
#include "vrml/v1/VrmlFile.h"

#include <cstdint>
#include <string>

namespace vrml1 {

class VrmlNode;

// How values are read in VRML 1.0: from vrml1::current_token_file, and no
// value is ever written as IS (the first token of a value is the value). A
// single node value at the end of the input reads nothing; the texts of a
// node list end at the end of the input, separators and comments before
// each text skipped.
struct Vrml1FieldReading {
    static constexpr bool kIsReferences = false;
    static constexpr bool kNodeAtEndOfInput = false;
    static VrmlFile& token_file();
    static bool node_texts_end(VrmlFile& file) { return file.skip_separators_and_comments() == 0; }
};

// The classes and ids the shared bases and operator rules see (declaring
// the classes named here; no SFTime).
using SFFieldClasses = vrml_fields::SFClasses<Field, class SFBool, class SFFloat, class SFLong,
                                              kSFBool, kSFFloat, -1, kSFLong, Vrml1FieldReading,
                                              field_type_name>;

// The single-valued VRML 1.0 fields: those named as in VRML 2.0, and the
// ones below.
#include "vrml/fields/shared_sf_classes.inc"

// Hexadecimal only after a lower-case "0x".
class SFLong : public vrml_fields::SFIntBase<SFFieldClasses>
{
public:
    using SFIntBase::SFIntBase;
};

// A node value; the field always owns its node. type_filter is only kept for
// copies (the VRML 1.0 factory ignores it) and nothing sets shared.
class SFNode : public vrml_fields::SFNodeBase<SFFieldClasses, kSFNode, VrmlNode, 35>
{
public:
    SFNode() = default;
    explicit SFNode(VrmlNode* node);
    SFNode(const SFNode&) = delete;
    SFNode& operator=(const SFNode&) = delete;
    ~SFNode() override;
    // One token, handed to vrml1::parse_node.
    void parse() override;
    // A plain copy of the node (built from node_text first when there is
    // none); the copy owns it.
    Field* create_copy() const override;

    // Stores the node (owned from now on), deleting a node held before.
    void set_node(VrmlNode* node);
    // The node a type name just read names (vrml1::parse_node).
    void read_named(const char* type_name);
    // An empty node.
    void set_empty_node();
    // Reads one node value while recording its text into node_text; the
    // node built is not kept.
    void record_text();
    // Builds node from node_text; 0 when the text is empty, else 1.
    int instantiate();
};

}  // namespace vrml1
