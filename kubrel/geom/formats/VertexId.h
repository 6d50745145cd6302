#pragma once

#include <cstring>

// A vertex name of the vertex-id format (at most 7 characters, longer names
// are cut) and the vertex's index in the mesh. Ordered by name, strcmp order.
struct VertexId {
    char name[8];
    int index;

    VertexId(const char* vertex_name, int vertex_index) : name{}, index(vertex_index)
    {
        // At most 7 characters, stopping at the name's end.
        for (int i = 0; i < 7 && vertex_name[i]; i++)
            name[i] = vertex_name[i];
    }

    bool operator<(const VertexId& other) const { return std::strcmp(name, other.name) < 0; }
};
