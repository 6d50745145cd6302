/*
 * Supplies the current VRML 1.0 token file as recording file.
 */
#include "vrml/v1/VsSymbolTable.h"

#include "vrml/v1/VrmlFile.h"

namespace vrml1 {

Datafile* recording_file()
{
    return current_token_file;
}

}  // namespace vrml1
