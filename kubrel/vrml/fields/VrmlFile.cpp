#include "vrml/fields/VrmlFile.h"

#include "vrml/scene/vrml_state.h"

#include <cstdio>
#include <iostream>

VrmlFile::VrmlFile() {}

VrmlFile::~VrmlFile() {}

int VrmlFile::open(const std::string& name)
{
    vrml_state().current_token_file = this;
    return Datafile::open(name);
}

int VrmlFile::read_header()
{
    const int kHeaderSize = 256;
    char line[kHeaderSize];
    read_line(line, kHeaderSize);
    if (line[0] != '#') {
        report_location(0);
        std::cout << "  expected # as the first character" << std::endl;
        return 0;
    }
    int major = 0;
    int minor = 0;
    std::sscanf(line, "#VRML V%d.%d", &major, &minor);
    std::cout << "VRML version " << major << "." << minor << std::endl;
    return major;
}

int VrmlFile::skip_block()
{
    expect_char('{');
    int depth = 1;
    int previous = 0;
    bool comment = false;
    bool string = false;
    int c;
    for (;;) {
        c = get_char();
        if (c == 0)
            break;
        if (c == '#') {
            comment = true;
        } else if (c == '\n') {
            comment = false;
        } else if (c == '"' && previous != '\\') {
            string = !string;
        } else if (c == '{' && !comment && !string) {
            depth++;
        } else if (c == '}' && !comment && !string) {
            if (--depth == 0)
                break;
        }
        previous = c;
    }
    current_char = c;
    return 0;
}

int VrmlFile::at_end()
{
    if (current_char == 0)
        return 1;
    shift_buffer();
    begin_look_ahead();
    int c = skip_separators_and_comments();
    end_look_ahead();
    return c == 0;
}
