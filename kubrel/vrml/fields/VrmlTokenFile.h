#pragma once

#include "file/Tokenfile.h"

// The token file of VRML text: a Tokenfile with the default separators and
// special tokens, reading a scene file or a text in memory. Syntax is
// Vrml2Syntax or Vrml1Syntax; each language derives its VrmlFile from it.
template <class Syntax>
class VrmlTokenFile : public Tokenfile
{
public:
    // An Inline node reads the file its url names only while this is set;
    // cleared while a node value is recorded as text.
    int load_inlines = 1;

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
    // Reads "{", then hands each token up to "}" or the end of the input to
    // take(token), which returns false to stop there.
    template <class Take>
    void read_braced_tokens(Take take)
    {
        expect_char('{');
        char token[token_size];
        while (get_token(token, 0) && token[0] != '}')
            if (!take(token))
                return;
    }
};

#include "vrml/fields/VrmlSyntax.h"

extern template class VrmlTokenFile<Vrml2Syntax>;
extern template class VrmlTokenFile<Vrml1Syntax>;
