#pragma once

#include "geom/MeshFile.h"

#include <ostream>
#include <string>

// Wavefront OBJ files. The reader takes vertex positions and the vertex lists
// of faces (every reference form v, v/t, v//n, v/t/n, negative references
// counting back from the last vertex, "\" continuing a face on the next line);
// texture coordinates, normals, smoothing groups and materials are read past
// and "g" lines only number the faces. The writer writes the used vertices and
// the faces not removed, optionally split into the mesh's face groups.
class ObjMeshFile : public MeshFile {
public:
    ObjMeshFile(Mesh* mesh, const std::string& file_name);

    // Empties the mesh and fills it; 1 when read to its end, 0 when the file
    // cannot be opened. Clears Tokenfile::allow_slash_comments for good.
    int load() override;
    void save() override;

    // Writes "v" lines for the used vertices; returns how many.
    int write_vertices(std::ostream& out);
    // Writes "f" lines with references renumbered + offset + 1. Always after
    // its write_vertices call, whose numbering it uses.
    void write_faces(std::ostream& out, int offset);

private:
    void save_segments();
    // Creates file_name and writes the used vertices and the faces, after
    // the vertex and face counts when asked; false when it cannot be created.
    bool write_file(bool with_counts);
};
