#pragma once

#include <cstddef>
#include <ostream>

// A surface colour set: eighteen floats, components red, green, blue, alpha
// expected in [0, 1]. The diffuse red chooses the material's bucket in the
// mesh and must lie in [0, 1] when the material is added.
struct MeshMaterial {
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    float emissive[4] = {0, 0, 0, 1};
    float shininess = 0.2f;
    float specular[4] = {0, 0, 0, 1};
    float transparency = 0;

    // Equal when the diffuse red, green and blue are exactly equal; the rest
    // is not compared. This is what Mesh::add_material merges by.
    bool operator==(const MeshMaterial& other) const;
};

static_assert(sizeof(MeshMaterial) == 18 * sizeof(float));
static_assert(offsetof(MeshMaterial, shininess) == 12 * sizeof(float) &&
              offsetof(MeshMaterial, transparency) == 17 * sizeof(float));

// Six lines: ambient, transparency, diffuse, emissive, specular, shininess.
std::ostream& operator<<(std::ostream& out, const MeshMaterial& m);
