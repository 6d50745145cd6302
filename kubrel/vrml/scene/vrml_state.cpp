/*
 * Keeps the library's one VrmlState, made on first use and replaced whole by a reset. Nodes enter
 * its list through adopt_node, which checks the count, while the guards undo their change to the
 * state when they go out of scope.
 */
#include "vrml/scene/vrml_state.h"

#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/Route.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/fields/VsSymbolTable.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/script/VsRunState.h"

#include <sys/stat.h>

VrmlState::VrmlState() : proto_list(new PROTOList), proto_interfaces(new VsSymbolTable)
{
    proto_interface_table = proto_interfaces.get();
}

VrmlState::~VrmlState()
{
    // The queue holds plain pointers, so its own destructor would not free these records.
    for (Route* route : pending_events)
        delete route;
}

namespace {

std::unique_ptr<VrmlState>& state_slot()
{
    static std::unique_ptr<VrmlState> state(new VrmlState);
    return state;
}

}  // namespace

VrmlState& vrml_state()
{
    return *state_slot();
}

void reset_vrml_state()
{
    // The slot points to the new state before the old one is destroyed, so a destructor that calls
    // vrml_state() reaches the new one. References taken earlier dangle afterwards.
    state_slot().reset(new VrmlState);
}

VrmlNode* adopt_node(VrmlNode* node)
{
    if (!node)
        return node;
    std::vector<std::unique_ptr<VrmlNode>>& nodes = vrml_state().nodes;
    nodes.emplace_back(node);
    // The node is already in the list, hence 0 more: number 500000 passes, the next is refused.
    expect_nodes(0);
    return node;
}

void expect_nodes(int64_t more)
{
    // Prototype instances and copied node values can multiply a small file
    // without end.
    if (capped_sum(static_cast<int64_t>(vrml_state().nodes.size()), more) > SceneLimits::max_nodes)
        refuse_scene("more than " + std::to_string(SceneLimits::max_nodes) +
                     " nodes made, prototype instances included");
}

CurrentTokenFileGuard::CurrentTokenFileGuard() : saved_(vrml_state().current_token_file) {}

CurrentTokenFileGuard::~CurrentTokenFileGuard()
{
    vrml_state().current_token_file = saved_;
}

bool regular_file_identity(const std::string& name, std::string* identity)
{
    // stat follows symbolic links, so different paths to one file give the same identity.
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *identity = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    return true;
}

void weigh_file(const std::string& identity, int64_t bytes_read)
{
    VrmlState& state = vrml_state();
    // insert tells whether the identity is new: a 300-byte file weighed twice adds 300.
    if (state.weighed_files.insert(identity).second)
        state.file_bytes = capped_sum(state.file_bytes, bytes_read);
}

FileBeingRead::FileBeingRead(const std::string& identity)
{
    vrml_state().files_being_read.push_back(identity);
}

FileBeingRead::~FileBeingRead()
{
    std::vector<std::string>& files = vrml_state().files_being_read;
    // A reset during the object's life leaves an empty list, on which pop_back is undefined.
    if (!files.empty())
        files.pop_back();
}
