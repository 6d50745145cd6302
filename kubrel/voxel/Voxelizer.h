#pragma once

#include "voxel/VoxelFilter.h"

#include <string>

class GLwindow;
class Mesh;
class SimpleMeshView;
class Vector;
class Voxels;

// Turns a mesh normalised into [0, 1]^3 into the cubic voxel grid it works
// on, N voxels per side. Graphics-card methods (need a current GL context
// and a frame buffer of at least N x N pixels with 8 blue bits, N <= 1024):
// depth-buffer carving from six sides, and parity voting over slices. The
// exact method needs no GL at all.
class Voxelizer : public VoxelFilter {
public:
    static constexpr int kMaxDim = 1024;  // side of a depth map

    // Neither the grid, the mesh nor the window is owned; window may be null.
    // view is null when it could not be allocated.
    Voxelizer(Voxels* voxels, Mesh* mesh, GLwindow* window);
    ~Voxelizer();
    Voxelizer(const Voxelizer&) = delete;
    Voxelizer& operator=(const Voxelizer&) = delete;

    std::string get_class_name() override;

    // Six depth images, then fill_voxels. The result carries no meaning.
    int carve_voxelize();
    // Sets the voxels that no depth image saw in front of the surface.
    int fill_voxels();
    // Carving (unless voting_only) followed by parity voting; a voxel stays
    // when carving kept it or three of six directions vote it inside.
    void voxelize(int voting_only);
    void voxelize();
    // Sets every voxel whose slightly enlarged cell touches a triangle of the
    // mesh: a surface shell. Touches no GL state. The columns the triangles
    // cover are drawn from the work meter first.
    void exact_voxelize();
    void voxelize_triangle(const Vector triangle[3]);
    // Calls visit with the corners of each triangle of the faces' fans.
    template <class Visit>
    void for_each_triangle(Visit visit) const;

    // Read the N x N rectangle at the origin of the current read buffer.
    void read_depth(float* depth_map);
    void read_blue(unsigned char* blue);

    Mesh* mesh;
    GLwindow* window;
    SimpleMeshView* view;
    // Map k holds the view from +x, +y, +z, -x, -y, -z for k = 0..5: N x N
    // values stored row after row from the start of the map, depth 0 at the
    // eye's side of the cube and 1 where nothing was drawn.
    float depth_maps[6][kMaxDim * kMaxDim];
    unsigned char* blue_buffer = nullptr;  // N x N blue bytes, made by voxelize
    int step = 0;     // 1 = wait for a character after each carving view
    int dilated = 0;  // 1 = stop carving one voxel early on each side
};
