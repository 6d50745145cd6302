#pragma once

#include "geom/MeshFile.h"

#include <string>

// PLY files, read and written through the PLY file library. The reader takes
// vertex positions and the "vertex_indices" lists of faces; with the
// process-wide settings of MeshFileSettings.h also materials, texture
// transforms, texture file names and segment ids. Elements of other names
// are read and dropped when every property is a scalar; one with a list or
// string property ends the program with status 1.
class PlyMeshFile : public MeshFile {
public:
    // true: save writes ASCII PLY; false: binary little-endian.
    bool ascii_output = false;

    PlyMeshFile(Mesh* mesh, const std::string& file_name);

    // Appends to the mesh. 1 when read; 0 when the file cannot be opened or
    // is not PLY (the mesh is then unchanged).
    int load() override;
    void save() override;
};
