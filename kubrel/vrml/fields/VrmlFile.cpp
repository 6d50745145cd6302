/*
 * Makes a file the current token file before opening it, so a failed open still leaves it current.
 */
#include "vrml/fields/VrmlFile.h"

#include "vrml/scene/vrml_state.h"

VrmlFile::VrmlFile() {}

VrmlFile::~VrmlFile() {}

int VrmlFile::open(const std::string& name)
{
    vrml_state().current_token_file = this;
    return Datafile::open(name);
}
