#include "vrml/v1/VsSymbolTable.h"

#include "vrml/v1/VrmlFile.h"

namespace vrml1 {

void Vrml1Symbols::pause_recording()
{
    if (current_token_file)
        current_token_file->pause_recording();
}

void Vrml1Symbols::resume_recording()
{
    if (current_token_file)
        current_token_file->resume_recording();
}

}  // namespace vrml1
