#pragma once

#include "geom/MeshFile.h"

#include <string>

// The mesh file of VRML 2.0 scenes. Reading the scene is not here yet: load
// announces itself and fails, so a VRML model cannot be loaded.
class VrmlMeshFile : public MeshFile {
public:
    // Number of top-level nodes of the last load; every face it adds carries
    // in Face::top_node the index, below this, of the node it came from.
    int nr_top_nodes = 0;

    // Does not open the file.
    VrmlMeshFile(Mesh* mesh, const std::string& file_name);
    ~VrmlMeshFile() override;

    // 1 when the scene was read into the mesh, 0 otherwise.
    int load() override;
    void save() override;
    int get_nr_top_nodes() const override;
};
