#include "vrml/v1/VrmlFile.h"

#include <cstdio>
#include <iostream>

namespace vrml1 {

VrmlFile* current_token_file = nullptr;

VrmlFile::VrmlFile() {}

VrmlFile::~VrmlFile()
{
    // A deleted file never stays current.
    if (current_token_file == this)
        current_token_file = nullptr;
}

int VrmlFile::open(const std::string& name)
{
    current_token_file = this;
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
    bool quoted = false;
    int c;
    for (;;) {
        c = get_char();
        if (c == 0)
            break;
        if (c == '#' && !quoted) {
            comment = true;
        } else if (c == '\n') {
            comment = false;
        } else if (c == '"' && previous != '\\' && !comment) {
            quoted = !quoted;
        } else if (c == '{' && !comment && !quoted) {
            depth++;
        } else if (c == '}' && !comment && !quoted) {
            if (--depth == 0)
                break;
        }
        previous = c;
    }
    current_char = c;
    return 0;
}

}  // namespace vrml1
