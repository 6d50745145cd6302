#pragma once

#include "file/Tokenfile.h"

#include <string>

// The token file of VRML 2.0 text: a Tokenfile with the default separators
// and special tokens, reading a scene file or a text in memory. Opening one
// makes it the library's current token file (vrml_state().current_token_file).
class VrmlFile : public Tokenfile
{
public:
    // An Inline node reads the file its url names only while this is set;
    // cleared while a node value is recorded as text.
    int load_inlines = 1;
    // While set, USE yields no node: the text is recorded and resolved later.
    int defer_use = 0;

    VrmlFile();
    ~VrmlFile() override;

    // Makes this file current (also when the open fails), then opens the
    // named file: 1 when open, 0 when it cannot be opened (nothing printed).
    int open(const std::string& name);
    // Reads the first line (256 bytes at most) and checks "#VRML V%d.%d";
    // prints "VRML version M.m" and returns the major number, 0 when the line
    // does not start with '#'.
    int read_header();
    // Skips one brace-delimited block, braces in comments and quoted strings
    // not counted. Returns 0.
    int skip_block();
    // 1 when only separators and comments are left of the input; nothing
    // is consumed.
    int at_end();
};
