#pragma once

#include "voxel/ChamferWeights.h"
#include "voxel/VoxelDataStructure.h"

#include <cstdint>
#include <memory>
#include <vector>

class VoxelDT;

// Boundary voxels of the object (set voxels with an empty face neighbour) in
// two alternating lists, the current front and the next one, and distances
// from them into a VoxelDT: by chamfer steps from front to front, or by brute
// force. The lists grow as needed. The kinds implement find_boundary and
// step_boundary; the base versions only report misuse.
class VoxelBoundary : public VoxelDataStructure {
public:
    VoxelDT* voxel_dt;  // not owned, may be null
    // The weights of voxel_dt, or owned_weights when there is none.
    const ChamferWeights* weights;
    std::vector<int64_t> bv[2];  // voxel indices
    int cur_bv;                  // the current list, 0 or 1

    VoxelBoundary(Voxels* grid, VoxelDT* dt);

    void update() override;
    std::string get_class_name() override { return "VoxelBoundary"; }
    virtual void find_boundary(int64_t seed);
    // One propagation step; returns the count of the new front, 0 at the end.
    virtual int64_t step_boundary(unsigned char type, int64_t end_voxel);

    const std::vector<int64_t>& current() const { return bv[cur_bv]; }
    void clear_boundary();
    void add_to_current(int64_t index) { bv[cur_bv].push_back(index); }
    void add_to_next(int64_t index) { bv[1 - cur_bv].push_back(index); }
    // Empties the current list and makes the other one current.
    void swap_lists();

    // Chamfer distances from the boundary (seed -1) or from one voxel. With
    // end_voxel -1 the fronts advance until none is left; otherwise one step
    // and the distance of end_voxel is printed.
    void compute_dt(int64_t seed, int64_t end_voxel);
    // For every set voxel the squared distance to the nearest empty voxel
    // that touches the object by a face. Needs voxel_dt and a type array.
    void compute_bf_dt();

private:
    std::unique_ptr<ChamferWeights> owned_weights;
};

class VolumeBoundary : public VoxelBoundary {
public:
    VolumeBoundary(Voxels* grid, VoxelDT* dt) : VoxelBoundary(grid, dt) {}

    // seed -1: every boundary voxel, with distance 3 when there is a VoxelDT;
    // else the seed voxel alone, with distance 0.
    void find_boundary(int64_t seed) override;
    // Lowers the distances of the 26 neighbours of the front (weighted by the
    // step when type is 127 or matches the neighbour's type code); a neighbour
    // lowered joins the next front. Returns 0 when end_voxel was among the
    // neighbours, else the size of the next front, which becomes current.
    int64_t step_boundary(unsigned char type, int64_t end_voxel) override;
    // Reorders the current list so that 26-neighbours follow each other (a
    // depth-first walk; m^2 * 26 comparisons).
    void sort_boundary();
};
