#pragma once

#include "vrml/nodes/VrmlNode.h"

#include <memory>
#include <string>

class VsProgram;

// The Script node: url 0 (element 0 holds the script text), directOutput
// 1, mustEvaluate 2, then the declared fields from index 3 on. A Script
// read from a file skips its body as a block, so it keeps these three
// fields and their defaults; parse_field and compile serve a reader that
// reads Script bodies.
class Script : public VrmlNode
{
public:
    int line = 0;           // line of the node's definition, for messages
    std::string file_name;  // file of the node's definition
    std::unique_ptr<VsProgram> program;

    Script();
    ~Script() override;
    int category() const override { return 3; }
    // Skips the body as a brace-delimited block.
    void parse() override;
    // The field takes the value; an event on a declared field then calls
    // the script function of the field's name with the value and a time
    // stamp of 0, and every field the call assigned with "=" sends its
    // event. An index outside the table is reported.
    void event_in(int field_index, Field* value) override;

    // Reads one declaration after its kind word from the current token
    // file: type, name, and then "IS <interface>" or, for a field or
    // exposedField, the initial value.
    void parse_field(const char* kind_word);
    // Compiles url element 0 ("vrmlscript:" or "javascript:" and the text)
    // against the node's fields and runs its initialize function. Any other
    // url (an empty one too) is reported and leaves the node without a
    // program.
    void compile();
};
