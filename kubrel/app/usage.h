#pragma once

// Prints the banner: an empty line, the program's name and version, an empty line.
void print_banner();
// Prints the usage text, framed by empty lines.
void print_usage();
// Prints "--- version info:", one line per library and an empty line.
void print_version_block();
