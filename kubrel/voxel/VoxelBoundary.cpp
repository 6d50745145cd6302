/*
 * Holds the two front lists and drives the distance computations that the derived kinds plug into.
 * compute_dt lets find_boundary set up the first front and then calls step_boundary until it
 * returns 0. compute_bf_dt uses only find_boundary and measures each distance directly against a
 * list of empty voxels. Both leave their results in the shared VoxelDT, and compute_bf_dt also
 * overwrites the type array of the grid.
 */
#include "voxel/VoxelBoundary.h"

#include "math/Timer.h"
#include "voxel/VoxelDT.h"
#include "voxel/Voxels.h"
#include "voxel/VoxelsInternal.h"

#include <climits>
#include <iostream>

VoxelBoundary::VoxelBoundary(Voxels* grid, VoxelDT* dt)
    : VoxelDataStructure(grid), voxel_dt(dt), weights(nullptr), cur_bv(0)
{
    if (dt) {
        // This points into dt, so dt must outlive this object.
        weights = &dt->weights;
    } else {
        owned_weights = std::make_unique<ChamferWeights>();
        weights = owned_weights.get();
    }
}

void VoxelBoundary::update()
{
    // The lists hold voxel indices, which depend on the grid's sizes and mean other voxels once
    // those change.
    clear_boundary();
}

void VoxelBoundary::find_boundary(int64_t seed)
{
    std::cout << "VoxelBoundary::find_boundary(" << seed << ")" << std::endl;
    std::cout << "  not supposed to get called directly" << std::endl;
}

int64_t VoxelBoundary::step_boundary(unsigned char, int64_t)
{
    std::cout << "VoxelBoundary::step_boundary()" << std::endl;
    std::cout << "  not supposed to get called directly" << std::endl;
    // Zero ends the loop in compute_dt.
    return 0;
}

void VoxelBoundary::clear_boundary()
{
    bv[0].clear();
    bv[1].clear();
    cur_bv = 0;
}

void VoxelBoundary::swap_lists()
{
    // The old front is emptied before the switch; the other way round, the front just collected
    // would be lost.
    bv[cur_bv].clear();
    cur_bv = 1 - cur_bv;
}

void VoxelBoundary::compute_dt(int64_t seed, int64_t end_voxel)
{
    find_boundary(seed);
    int64_t count = step_boundary(127, -1);
    if (end_voxel == -1) {
        while (count)
            count = step_boundary(127, -1);
        return;
    }
    std::cout << "end_voxel = " << end_voxel << std::endl;
    std::cout << "dt of end_voxel = " << voxel_dt->get(end_voxel) << ", done" << std::endl;
}

void VoxelBoundary::compute_bf_dt()
{
    std::cout << "VoxelBoundary::compute_bf_dt" << std::endl;
    if (!voxel_dt || !voxels->types) {
        std::cout << "  error: needs a VoxelDT and a grid with types" << std::endl;
        return;
    }
    Timer timer("compute bf dt", 1);
    timer.start();
    voxels->set_types(1);
    find_boundary(-1);

    // The skin: empty voxels next to the boundary by a face, inside the grid.
    const unsigned char* v = voxels->voxels.get();
    unsigned char* types = voxels->types.get();
    // Appending to the next list is possible during this loop because it is a different vector
    // from the one being walked. An empty voxel beside several boundary voxels enters the skin
    // several times, which costs time but leaves the minimum unchanged.
    for (int64_t b : current()) {
        for (int k = 0; k < 6; k++) {
            const int64_t n = b + voxels->nb_offsets[k];
            if (voxels_internal::neighbour_inside(*voxels, b, n) && !v[n])
                add_to_next(n);
        }
    }
    swap_lists();
    std::vector<int> skin;  // x, y, z per skin voxel
    skin.reserve(current().size() * 3);
    for (int64_t s : current()) {
        // Bit 7 of the type is kept; the lower seven bits become 9, the mark for skin voxels.
        types[s] = static_cast<unsigned char>((types[s] & 0x80) + 9);
        voxel_dt->ref(s) = 0;
        int x, y, z;
        Voxels::get_coords(s, x, y, z);
        skin.insert(skin.end(), {x, y, z});
    }

    int64_t visited = 0;
    for (int64_t i = 0; i < nr_voxels; i++) {
        if (!v[i] || (types[i] & 0x7f) == 9)
            continue;
        int x, y, z;
        Voxels::get_coords(i, x, y, z);
        // With an empty skin this start value survives, and its low 16 bits are 65535, the value
        // for unknown. Otherwise a skin voxel at offset (3, 4, 0) gives 9 + 16 + 0 = 25.
        int64_t best = INT_MAX;
        for (size_t s = 0; s < skin.size(); s += 3) {
            const int64_t dx = x - skin[s], dy = y - skin[s + 1], dz = z - skin[s + 2];
            const int64_t d = dx * dx + dy * dy + dz * dz;
            if (d < best)
                best = d;
        }
        voxel_dt->ref(i) = static_cast<uint16_t>(best);
        if (++visited % 1000 == 0)
            std::cout << visited << std::endl;
    }
    timer.stop();
    std::cout << "VoxelBoundary::compute_bf_dt took " << timer.elapsed << " seconds" << std::endl;
}
