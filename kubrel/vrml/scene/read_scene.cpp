/*
 * Turns a scene file or a text in memory into top-level nodes. Both entry points share one loop,
 * which hands each token to parse_node until the input gives an empty one.
 */
#include "vrml/scene/read_scene.h"

#include "vrml/fields/VrmlFile.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/vrml_state.h"

namespace {

void read_top_level_nodes(VrmlFile& file, std::vector<VrmlNode*>* top_nodes)
{
    char token[Tokenfile::token_size];
    while (file.get_token(token, 0) && token[0]) {
        if (VrmlNode* node = parse_node(token, kAnyNodeType))
            top_nodes->push_back(node);
    }
}

}  // namespace

int read_scene_file(const std::string& name, std::vector<VrmlNode*>* top_nodes)
{
    std::string identity;
    if (!regular_file_identity(name, &identity))
        return -1;
    // Declared before file, so destroyed after it: the previous token file is put back last.
    CurrentTokenFileGuard guard;
    VrmlFile file;
    if (!file.open(name))
        return -1;
    int version = file.read_header();
    if (version == 0)
        return 0;
    // Marked only once the header is accepted, and until the return, so that nested reads find
    // this file in files_being_read.
    FileBeingRead reading(identity);
    read_top_level_nodes(file, top_nodes);
    return version;
}

void read_scene_text(const char* text, std::vector<VrmlNode*>* top_nodes)
{
    CurrentTokenFileGuard guard;
    VrmlFile file;
    file.read_from_string(text);
    vrml_state().current_token_file = &file;
    read_top_level_nodes(file, top_nodes);
}
