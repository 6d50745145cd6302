#pragma once

#include <vector>

class Mesh;

// The vertex numbers of a model file as a reader meets them, mapped to mesh
// indices. A vertex with a coordinate that is not finite is refused (it would
// poison the bounding box and the normalization) and maps to -1, so that
// MeshFile::resolve_vertex_indices drops every face that uses it.
class VertexNumbering {
public:
    // File vertex number -> mesh index, -1 for a refused vertex.
    std::vector<int> map;

    // Adds the vertex to the mesh unless refused; returns its file number.
    int add(Mesh& mesh, double x, double y, double z);
};

// Prints the error line of a refused vertex, by its file number.
void report_refused_vertex(int number, double x, double y, double z);
