#pragma once

#include "geom/MeshFile.h"

#include <string>

// Reads and writes OFF files: the token "OFF", the counts of vertices, faces
// and edges, the vertex coordinates, then one face per line as a vertex count
// (2 to 4), 0-based vertex indices and an optional colour, which is dropped.
class OffMeshFile : public MeshFile {
public:
    OffMeshFile(Mesh* mesh, const std::string& file_name);

    // 1 when the file was read; 0 when it cannot be opened or ends right
    // after a vertex. A face of fewer than 2 or more than 4 vertices ends the
    // program with status 1. Vertices that are not finite are refused, and
    // faces with an index outside the vertices or on a refused vertex are
    // dropped, each with a line of its own.
    int load() override;
    // Writes the used vertices and the faces that are not removed.
    void save() override;
};
