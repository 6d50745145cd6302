#pragma once

// Reads the command line into the driver's settings, printing a line for
// each option that says so. Returns 1 when the run may go on, 0 when main
// must print the usage and stop (unknown option or type, missing value,
// no model name).
int parse_args(int argc, char** argv);

// program_dir = argv0 up to, not including, its last backslash; unchanged
// (empty) without one.
void store_program_dir(const char* argv0);
