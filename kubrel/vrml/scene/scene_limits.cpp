/*
 * Holds a load within SceneLimits. The weight and nesting checks end in refuse_scene, whose
 * exception unwinds the whole load.
 */
#include "vrml/scene/scene_limits.h"

#include "vrml/fields/VrmlFile.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <iostream>

void refuse_scene(const std::string& what)
{
    if (VrmlFile* file = vrml_state().current_token_file)
        file->report_location(0);
    std::cout << "Error: " << what << ", the scene is not loaded" << std::endl;
    throw SceneRefused{};
}

int64_t allowed_triangles(int64_t file_bytes)
{
    // 1000 bytes allow 50000 + 8000 = 58000 triangles; the cap of 4000000 is reached at 493750
    // bytes.
    int64_t made = std::min(capped_sum(SceneLimits::free_triangles,
                                       capped_product(SceneLimits::triangles_per_byte, file_bytes)),
                            SceneLimits::max_made_triangles);
    // The half wins only above 8000000 bytes: 10000000 bytes allow 5000000.
    return std::max(file_bytes / 2, made);
}

void weigh_scene(int64_t triangles, int64_t vertices, int64_t file_bytes)
{
    int64_t allowed = allowed_triangles(file_bytes);
    const std::string from = " to convert from " + std::to_string(file_bytes) + " bytes of scene files";
    if (triangles > allowed)
        refuse_scene("more than " + std::to_string(allowed) + " triangles" + from);
    if (vertices > 2 * allowed)
        refuse_scene("more than " + std::to_string(2 * allowed) + " vertices" + from);
}

NodeNestingLevel::NodeNestingLevel()
{
    int& nesting = vrml_state().node_nesting;
    // Tested before counting, because a constructor that throws gets no destructor call to take
    // the level back. Level 1000 passes, level 1001 is refused.
    if (nesting >= SceneLimits::max_nesting)
        refuse_scene("nodes nested more than " + std::to_string(SceneLimits::max_nesting) + " deep");
    nesting++;
}

NodeNestingLevel::~NodeNestingLevel()
{
    vrml_state().node_nesting--;
}
