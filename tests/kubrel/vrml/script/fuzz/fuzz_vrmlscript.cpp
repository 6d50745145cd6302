// libFuzzer target of VrmlScript: the input is the text of a Script's url
// after "vrmlscript:". The node declares a field of each kind of value a
// script computes with; compiling runs initialize, and then events go to
// set_x and t, so the functions named after them run too.

#include "process/exit_program.h"
#include "vrml/fields/MFFields.h"
#include "vrml/script/Script.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct FuzzStop {
    int status;
};

const char kDeclarations[] =
    "eventIn SFFloat set_x eventOut SFFloat y field SFInt32 n 7 field MFFloat m [1 2 3] "
    "exposedField SFVec3f v 1 2 3 field SFString s \"a\" eventIn SFTime t "
    "field SFBool b TRUE";

void run_script(const std::string& text)
{
    Script script;
    {
        CurrentTokenFileGuard guard;
        VrmlFile file;
        file.read_from_string(kDeclarations);
        vrml_state().current_token_file = &file;
        char kind[Tokenfile::token_size];
        while (!file.at_end()) {
            file.get_token(kind, 0);
            script.parse_field(kind);
        }
    }
    script.field_at<MFString>(0)->append(new SFString(("vrmlscript:" + text).c_str()));
    script.compile();
    for (const char* name : {"set_x", "t"}) {
        const int i = script.fields->index_of(name);
        std::unique_ptr<Field> value(script.get_field(i)->create_copy());
        script.event_in(i, value.get());
    }
}

}  // namespace

void exit_program(int status)
{
    throw FuzzStop{status};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nodes built from texts are refused long before the run's bounds.
    SceneLimits::max_nodes = 2000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reset_vrml_state();
    try {
        run_script(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const FuzzStop&) {
    } catch (const SceneRefused&) {
        // Nodes built from a script's text, nested too deep.
    }
    reset_vrml_state();
    return 0;
}
