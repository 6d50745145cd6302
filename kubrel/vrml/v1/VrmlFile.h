#pragma once

#include "vrml/fields/VrmlTokenFile.h"

#include <string>

// The VRML 1.0 reader: the fields, symbol tables and nodes of its own, on the
// token reading it shares with VRML 2.0 (vrml/fields).
namespace vrml1 {

// The token file of VRML 1.0 text. Opening one makes it
// vrml1::current_token_file.
class VrmlFile : public VrmlTokenFile<Vrml1Syntax>
{
public:
    VrmlFile();
    ~VrmlFile() override;

    // Makes this file current (also when the open fails), then opens the
    // named file: 1 when open, 0 otherwise (nothing printed).
    int open(const std::string& name);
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
