// libFuzzer target of the VRML 2.0 reader. An input starting with '#' is a
// scene file, loaded whole into a mesh from a file of this process (parsing
// and conversion); any other input is a
// field type id (its first byte) and text read as values of that type until
// the text ends. The library's one exit (an unknown field type) throws here,
// so an orderly stop counts as a refusal, not a crash; so does a scene
// refused while values are read outside a load (SceneRefused).

#include "process/exit_program.h"
#include "process/work_meter.h"
#include "vrml/fields/Field.h"
#include "vrml/fields/VrmlFile.h"
#include "geom/Mesh.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct FuzzStop {
    int status;
};

void read_scene(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/kubrel-fuzz-" + std::to_string(getpid()) + ".wrl";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Gone again however the load ends: no file is left behind in /tmp.
    struct RemovedAfter {
        const std::string& name;
        ~RemovedAfter() { std::remove(name.c_str()); }
    } removed{path};
    Mesh mesh("fuzz");
    VrmlMeshFile reader(&mesh, path);
    reader.load();
}

void read_values(const uint8_t* data, size_t size)
{
    int type_id = 1 + data[0] % (kNrFieldTypeIds - 1);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CurrentTokenFileGuard guard;
    VrmlFile file;
    file.read_from_string(text.c_str());
    vrml_state().current_token_file = &file;
    while (!file.at_end()) {
        std::unique_ptr<Field> field(new_field_of_type(type_id));
        field->parse();
        std::string printed;
        field->to_string(printed);
        std::unique_ptr<Field> copy(field->create_copy());
        // Values that stop before their first character (a ']' where a
        // number belongs) are stepped over.
        char token[Tokenfile::token_size];
        file.peek_token(token);
        if (token[0] == ']')
            file.get_token(token, 0);
    }
}

}  // namespace

void exit_program(int status)
{
    throw FuzzStop{status};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Low enough that an input multiplying nodes or faces is refused well
    // within the run's bounds (10 seconds, 4 GB): under the sanitizers a
    // node or a face costs a thousand times what it does in a plain build.
    SceneLimits::max_nodes = 2000;
    SceneLimits::max_converted_nodes = 20000;
    SceneLimits::free_triangles = 20000;
    SceneLimits::max_made_triangles = 100000;
    WorkBudget::free_units = 20000000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Each input is a run of its own.
    reset_work_meter();
    reset_vrml_state();
    try {
        if (data[0] == '#')
            read_scene(data, size);
        else
            read_values(data, size);
    } catch (const FuzzStop&) {
    } catch (const SceneRefused&) {
    }
    reset_vrml_state();
    return 0;
}
