// libFuzzer target of the VRML 1.0 reader. An input starting with '#' is a
// scene file, loaded whole into a mesh from a file of this process (reading
// and conversion); any other input is a field type (chosen by its first
// byte) and text read as values of that type until the text ends. An
// orderly stop of the program throws here, so it counts as a refusal; so
// does nesting refused while values are read outside a load.

#include "geom/Mesh.h"
#include "process/exit_program.h"
#include "vrml/scene/Vrml1MeshFile.h"
#include "vrml/v1/Field.h"
#include "vrml/v1/VrmlFile.h"
#include "vrml/v1/VrmlNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct FuzzStop {
    int status;
};

const int kTypeIds[] = {2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20};

void read_scene(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/kubrel-fuzz1-" + std::to_string(getpid()) + ".wrl";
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
    Vrml1MeshFile reader(&mesh, path);
    reader.load();
}

void read_values(const uint8_t* data, size_t size)
{
    int type_id = kTypeIds[data[0] % (sizeof kTypeIds / sizeof kTypeIds[0])];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    vrml1::CurrentTokenFileGuard guard;
    vrml1::VrmlFile file;
    file.read_from_string(text.c_str());
    vrml1::current_token_file = &file;
    char token[Tokenfile::token_size];
    for (;;) {
        file.peek_token(token);
        if (file.skip_separators_and_comments() == 0)
            break;
        // Values that stop before their first character (a ']' where a
        // number belongs) are stepped over.
        if (token[0] == ']') {
            file.get_token(token, 0);
            continue;
        }
        std::unique_ptr<vrml1::Field> field(vrml1::new_field_of_type(type_id));
        field->parse();
        std::string printed;
        field->to_string(printed);
        std::unique_ptr<vrml1::Field> copy(field->create_copy());
    }
}

}  // namespace

void exit_program(int status)
{
    throw FuzzStop{status};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    try {
        if (data[0] == '#')
            read_scene(data, size);
        else
            read_values(data, size);
    } catch (const FuzzStop&) {
    } catch (const vrml1::NestingRefused&) {
    }
    return 0;
}
