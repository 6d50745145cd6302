#pragma once

#include "geom/MeshFile.h"

#include <string>

// DXF drawings in their text form (group codes and values on alternate
// lines). The reader takes 3DFACE entities (a quadrilateral becomes two
// triangles) and POINT entities (a degenerate triangle); it merges no
// vertices. The writer writes every face as a 3DFACE.
class DxfMeshFile : public MeshFile {
public:
    DxfMeshFile(Mesh* mesh, const std::string& file_name);

    // Empties the mesh and fills it; 1 after reading to the end of the file,
    // 0 when it cannot be opened.
    int load() override;
    void save() override;
    // Prints its name; nothing calls it.
    void close();
};
