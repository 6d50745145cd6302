#pragma once

#include "vrml/fields/VrmlTokenFile.h"

#include <string>

// The token file of VRML 2.0 text. Opening one makes it the library's
// current token file (vrml_state().current_token_file).
class VrmlFile : public VrmlTokenFile<Vrml2Syntax>
{
public:
    // While set, USE yields no node: the text is recorded and resolved later.
    int defer_use = 0;

    VrmlFile();
    ~VrmlFile() override;

    // Makes this file current (also when the open fails), then opens the
    // named file: 1 when open, 0 when it cannot be opened (nothing printed).
    int open(const std::string& name);
};
