#include "vrml/scene/scene_limits.h"

#include "vrml/fields/VrmlFile.h"
#include "vrml/scene/vrml_state.h"

#include <iostream>

void refuse_scene(const std::string& what)
{
    if (VrmlFile* file = vrml_state().current_token_file)
        file->report_location(0);
    std::cout << "Error: " << what << ", the scene is not loaded" << std::endl;
    throw SceneRefused{};
}

NodeNestingLevel::NodeNestingLevel()
{
    int& nesting = vrml_state().node_nesting;
    if (nesting >= SceneLimits::max_nesting)
        refuse_scene("nodes nested more than " + std::to_string(SceneLimits::max_nesting) + " deep");
    nesting++;
}

NodeNestingLevel::~NodeNestingLevel()
{
    vrml_state().node_nesting--;
}
