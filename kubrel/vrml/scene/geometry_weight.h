#pragma once

#include "geom/MyCone.h"
#include "geom/MyCylinder.h"
#include "geom/MySphere.h"
#include "vrml/scene/scene_limits.h"

#include <cstdint>

// What a geometry makes when converted, counted from its fields before it is
// made: the tessellators' counts, and a polygon of n corners as n - 2
// triangles.
struct GeometryWeight {
    int64_t triangles = 0;
    int64_t vertices = 0;

    void add(const GeometryWeight& other, int64_t times)
    {
        triangles = capped_sum(triangles, capped_product(other.triangles, times));
        vertices = capped_sum(vertices, capped_product(other.vertices, times));
    }
};

inline GeometryWeight box_weight()
{
    return {12, 8};
}

inline GeometryWeight sphere_weight()
{
    int64_t n = MySphere::complexity;
    return {2 * n * n, 4 * n * n};
}

// The caps are fans of single triangles, the side quads of four vertices.
inline GeometryWeight cylinder_weight(bool top, bool bottom, bool side)
{
    int64_t n = MyCylinder::complexity;
    int64_t parts = (top ? 1 : 0) + (bottom ? 1 : 0);
    return {n * (parts + (side ? 2 : 0)), n * (3 * parts + (side ? 4 : 0))};
}

// Side and base are always made.
inline GeometryWeight cone_weight()
{
    int64_t n = MyCone::complexity;
    return {2 * n, 6 * n};
}

// The triangles of the polygons of an index list ended by -1 (the last one
// may go without), as its value_at gives them.
template <class IndexList>
int64_t polygon_triangles(const IndexList& indices)
{
    int64_t triangles = 0;
    int64_t corners = 0;
    const int count = indices.size();
    for (int i = 0; i <= count; i++) {
        if (i < count && indices.value_at(i) != -1) {
            corners++;
            continue;
        }
        if (corners >= 3)
            triangles += corners - 2;
        corners = 0;
    }
    return triangles;
}
