#include "vrml/v1/VrmlFile.h"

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

}  // namespace vrml1
