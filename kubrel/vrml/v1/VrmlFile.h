#pragma once

#include "file/Tokenfile.h"

#include <string>

// The VRML 1.0 reader: its own token file, fields, symbol tables and nodes,
// sharing no object or global with the VRML 2.0 library.
namespace vrml1 {

// The token file of VRML 1.0 text: a Tokenfile with the default separators
// and special tokens. Opening one makes it vrml1::current_token_file.
class VrmlFile : public Tokenfile
{
public:
    // Cleared while a node value is recorded as text; nothing reads it.
    int load_inlines = 1;

    VrmlFile();
    ~VrmlFile() override;

    // Makes this file current (also when the open fails), then opens the
    // named file: 1 when open, 0 otherwise (nothing printed).
    int open(const std::string& name);
    // Reads the first line (256 bytes at most) and checks "#VRML V%d.%d";
    // prints "VRML version M.m" and returns the major number, 0 when the
    // line does not start with '#'.
    int read_header();
    // Skips one brace-delimited block, braces in comments and quoted
    // strings not counted. Returns 0.
    int skip_block();
};

// The token file every VRML 1.0 routine reads through; null at start.
extern VrmlFile* current_token_file;

// Restores vrml1::current_token_file on every path out of a scope.
class CurrentTokenFileGuard
{
public:
    CurrentTokenFileGuard() : saved_(current_token_file) {}
    ~CurrentTokenFileGuard() { current_token_file = saved_; }
    CurrentTokenFileGuard(const CurrentTokenFileGuard&) = delete;
    CurrentTokenFileGuard& operator=(const CurrentTokenFileGuard&) = delete;

private:
    VrmlFile* saved_;
};

}  // namespace vrml1
