#pragma once
// Shared by the model format tests: files, loading through MeshFileIdentifier,
// the unit-cube fixture and a comparison of meshes by their triangles.

#include "InTempDir.h"
#include "test_files.h"

#include "geom/Mesh.h"
#include "geom/MeshFile.h"
#include "geom/MeshFileIdentifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Suites with cases in more than one file; every case writes in a folder of its own.
class PlyMeshFileTest : public InTempDir {};
class StlMeshFileTest : public InTempDir {};

inline std::string fixture(const std::string& name)
{
    return read_file(std::string(FIXTURE_DIR) + "/" + name);
}

// A model loaded through MeshFileIdentifier, with what the load printed.
struct Loaded {
    std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>("model");
    int result = -1;
    std::string out, err;

    explicit Loaded(const std::string& name)
    {
        MeshFileIdentifier identifier(mesh.get());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<MeshFile> file(identifier.create_mesh_file(name, false));
        result = file ? file->load() : -1;
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
    }

    Loaded(const std::string& name, const std::string& bytes) : Loaded((write_file(name, bytes), name)) {}

    std::vector<std::vector<int>> faces() const
    {
        std::vector<std::vector<int>> list;
        for (const Face& f : mesh->faces)
            list.emplace_back(f.vertex_indices.begin(), f.vertex_indices.end());
        return list;
    }
};

// The unit cube of the fixtures: eight corners and six outward quads.
//
//      7-------6
//     /|      /|      z
//    4-------5 |      | y
//    | 3-----|-2      |/
//    |/      |/       +--x
//    0-------1
inline const std::array<std::array<float, 3>, 8> kCubeCorners = {{
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
inline const std::array<std::array<int, 4>, 6> kCubeQuads = {{
    {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}}};

inline void put_le(std::string& bytes, uint32_t value, int size)
{
    for (int k = 0; k < size; k++)
        bytes += static_cast<char>(value >> (8 * k));
}

inline void put_be(std::string& bytes, uint32_t value, int size)
{
    for (int k = size - 1; k >= 0; k--)
        bytes += static_cast<char>(value >> (8 * k));
}

inline uint32_t float_bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A triangle as its three corner positions, turned so that the smallest
// corner comes first (the orientation stays).
using Triangle = std::array<double, 9>;

// The triangles of the faces not removed, polygons split into fans from their
// first vertex, in sorted order: two meshes with the same surface give the
// same list whatever their vertex sharing and face order.
inline std::vector<Triangle> triangles_of(const Mesh& mesh)
{
    std::vector<Triangle> list;
    for (const Face& face : mesh.faces) {
        if (face.removed)
            continue;
        const IndexList& l = face.vertex_indices;
        for (size_t t = 1; t + 1 < l.size(); t++) {
            std::array<std::array<double, 3>, 3> corners;
            for (int k = 0; k < 3; k++) {
                const Vector& p = mesh.vertices[l[k == 0 ? 0 : t + k - 1]].position;
                corners[k] = {p.x, p.y, p.z};
            }
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            Triangle triangle;
            for (int k = 0; k < 9; k++)
                triangle[k] = corners[k / 3][k % 3];
            list.push_back(triangle);
        }
    }
    std::sort(list.begin(), list.end());
    return list;
}
