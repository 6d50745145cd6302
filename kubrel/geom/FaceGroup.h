#pragma once

#include "math/Vector.h"

#include <string>
#include <vector>

class Mesh;

// The faces that came from one named scene node; built by
// Mesh::init_face_groups.
struct FaceGroup {
    std::string name;  // the DEF name, or "no_name"
    Mesh* mesh;        // not owned
    std::vector<int> faces;
    int id = 0;        // the DEF-name index the group was made for
    int parent = 0;    // DEF-name index of the nearest enclosing group, -1 = none
    Vector center;     // mean of the member faces' centres
    Vector relative_center;  // center minus the mesh centroid

    explicit FaceGroup(Mesh* mesh);

    // Needs the member faces' centres and the mesh centroid computed, and at
    // least one member.
    void compute_center();
    void clear();
};
