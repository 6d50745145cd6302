/*
 * Builds the starting front of a chamfer distance transform and spreads it through the set voxels,
 * one front per call. find_boundary fills the current list and writes the start distances;
 * step_boundary then lowers the distances around that list, gathers the changed voxels in the next
 * list and swaps the two. sort_boundary only changes the order of the current list, not the
 * distances.
 */
#include "voxel/VoxelBoundary.h"

#include "voxel/VoxelDT.h"
#include "voxel/Voxels.h"

#include <cassert>
#include <iostream>

void VolumeBoundary::find_boundary(int64_t seed)
{
    std::cout << "VolumeBoundary::find_boundary(" << seed << ")" << std::endl;
    clear_boundary();
    if (voxel_dt)
        voxel_dt->clear_distances();
    if (seed != -1) {
        assert(seed >= 0 && seed < nr_voxels);
        std::cout << "  single_seed_voxel = " << seed << std::endl;
        if (voxel_dt)
            voxel_dt->ref(seed) = 0;
        add_to_current(seed);
        return;
    }
    const unsigned char* v = voxels->voxels.get();
    for (int64_t i = 0; i < nr_voxels; i++) {
        if (!v[i])
            continue;
        unsigned char nb[6];
        voxels->get_6_neighbours(i, nb);
        if (Voxels::has_zero(nb, 6)) {
            if (voxel_dt)
                voxel_dt->ref(i) = static_cast<uint16_t>(weights->face);
            add_to_current(i);
        }
    }
    std::cout << "  found " << current().size() << " boundary voxels" << std::endl;
}

int64_t VolumeBoundary::step_boundary(unsigned char type, int64_t end_voxel)
{
    // Voxels may still wait in the next list; they become the front without being worked on. Here
    // 0 means that both lists were empty.
    if (current().empty()) {
        swap_lists();
        return int64_t(current().size());
    }
    assert(voxel_dt && (type == 127 || voxels->types));
    const unsigned char* types = voxels->types.get();
    bool reached = false;
    for (int64_t v : current()) {
        unsigned char block[27];
        voxels->get_block(v, block);
        for (int k = 0; k < 27; k++) {
            if (k == 13)
                continue;
            const int64_t p = v + voxels->block_offsets[k];
            if (p == end_voxel)
                reached = true;
            if (!block[k])
                continue;
            int d = voxel_dt->get(v);
            // A step to a voxel of another type code adds no weight, so that neighbour is offered
            // the distance of v unchanged.
            if (type == 127 || (types[p] & 0x7f) == type)
                d += weights->get(k);
            // The test is strict because equality would let two voxels joined by a weightless step
            // put each other back into the front for ever. A voxel lowered twice in one step, say
            // to 8 and then to 7, is listed twice.
            if (d < voxel_dt->get(p)) {
                voxel_dt->ref(p) = static_cast<uint16_t>(d);
                add_to_next(p);
            }
        }
    }
    swap_lists();
    return reached ? 0 : int64_t(current().size());
}

void VolumeBoundary::sort_boundary()
{
    std::cout << "VolumeBoundary::sort_boundary" << std::endl;
    std::vector<int64_t>& list = bv[cur_bv];
    const size_t m = list.size();
    std::vector<char> visited(m, 0);
    std::vector<size_t> order, stack;
    order.reserve(m);
    for (size_t first = 0; first < m; first++) {
        if (visited[first])
            continue;
        stack.push_back(first);
        while (!stack.empty()) {
            const size_t p = stack.back();
            stack.pop_back();
            // Entries are marked when popped, not when pushed, so a position can lie on the stack
            // more than once.
            if (visited[p])
                continue;
            visited[p] = 1;
            order.push_back(p);
            for (int k = 0; k < 27; k++) {
                if (k == 13)
                    continue;
                const int64_t wanted = list[p] + voxels->block_offsets[k];
                for (size_t j = 0; j < m; j++)
                    if (!visited[j] && list[j] == wanted)
                        stack.push_back(j);
            }
        }
    }
    std::vector<int64_t> sorted(m);
    for (size_t i = 0; i < m; i++)
        sorted[i] = list[order[i]];
    list.swap(sorted);
}
