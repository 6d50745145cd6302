/*
 * Checks the header line, skips brace blocks and tests for the end of input, for both VRML
 * languages. The template bodies live here and are instantiated at the bottom for the two
 * syntaxes.
 */
#include "vrml/fields/VrmlTokenFile.h"

#include <cstdio>
#include <iostream>

template <class Syntax>
int VrmlTokenFile<Syntax>::read_header()
{
    const int kHeaderSize = 256;
    char line[kHeaderSize];
    read_line(line, kHeaderSize);
    if (line[0] != '#') {
        report_location(0);
        std::cout << "  expected # as the first character" << std::endl;
        return 0;
    }
    // Both stay 0 when the line does not match, so a plain "#" comment also returns 0; "#VRML
    // V2.0" returns 2.
    int major = 0;
    int minor = 0;
    std::sscanf(line, "#VRML V%d.%d", &major, &minor);
    std::cout << "VRML version " << major << "." << minor << std::endl;
    return major;
}

template <class Syntax>
int VrmlTokenFile<Syntax>::skip_block()
{
    const bool nest = Syntax::kQuotesAndCommentsNest;
    expect_char('{');
    // The opening brace is already consumed, so "{ a { b } }" goes 1, 2, 1, 0 and stops at the
    // last brace.
    int depth = 1;
    int previous = 0;
    bool comment = false;
    bool quoted = false;
    int c;
    for (;;) {
        c = get_char();
        if (c == 0)
            break;
        if (c == '#' && !(nest && quoted)) {
            comment = true;
        } else if (c == '\n') {
            comment = false;
        } else if (c == '"' && previous != '\\' && !(nest && comment)) {
            quoted = !quoted;
        } else if (c == '{' && !comment && !quoted) {
            depth++;
        } else if (c == '}' && !comment && !quoted) {
            if (--depth == 0)
                break;
        }
        previous = c;
    }
    // At the end of the input this stores 0, which at_end takes as its answer without looking
    // ahead.
    current_char = c;
    return 0;
}

template <class Syntax>
int VrmlTokenFile<Syntax>::at_end()
{
    if (current_char == 0)
        return 1;
    shift_buffer();
    begin_look_ahead();
    int c = skip_separators_and_comments();
    end_look_ahead();
    return c == 0;
}

template class VrmlTokenFile<Vrml2Syntax>;
template class VrmlTokenFile<Vrml1Syntax>;
