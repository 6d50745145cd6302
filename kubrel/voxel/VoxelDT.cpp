/*
 * Computes and queries a distance value per voxel, stored in a VoxelDTData that is replaced when
 * the grid changes size. compute_squared_edt starts afresh from the grid's voxels and makes three
 * passes, each along one axis and each working on the result of the one before.
 * init_boundary_distances instead builds on the values already held by the empty voxels.
 * find_median and find_max_dt_seed only read, so the distances have to be filled in before they
 * are called.
 */
#include "voxel/VoxelDT.h"

#include "math/Timer.h"
#include "voxel/Voxels.h"
#include "voxel/VoxelsInternal.h"

#include <cfloat>
#include <climits>
#include <iomanip>
#include <iostream>
#include <vector>

namespace {

// Squares and sums in 16 bits, as the stored distances are.
uint16_t wrap16(int64_t v)
{
    // Keeps the low 16 bits: 255 * 255 = 65025 is stored exactly, while 257 * 257 = 66049 becomes
    // 513.
    return static_cast<uint16_t>(v);
}

}  // namespace

VoxelDT::VoxelDT(Voxels* grid) : VoxelDataStructure(grid)
{
    allocate_distances();
}

void VoxelDT::allocate_distances()
{
    dt_p = std::make_unique<VoxelDTData>(depth, height, width);
    clear_distances();
}

void VoxelDT::clear_distances()
{
    dt_p->fill(nr_voxels, VoxelDTData::kUnknown);
}

void VoxelDT::update()
{
    std::cout << "VoxelDT::update" << std::endl;
    // The new storage is separate because the old values are still read through dt_p below. Voxels
    // that receive no old value stay unknown.
    auto fresh = std::make_unique<VoxelDTData>(depth, height, width);
    fresh->fill(nr_voxels, VoxelDTData::kUnknown);
    // A border of one voxel was added: the old values move inward by one.
    if (depth - old_depth == 2) {
        // Old indices must be split with the old sizes. The old voxel (0, 0, 0) lands at (1, 1, 1)
        // of the new grid. After any other change of depth nothing is copied.
        const int64_t old_slice = int64_t{old_width} * old_height;
        for (int x = 0; x < old_depth; x++)
            for (int z = 0; z < old_height; z++)
                for (int y = 0; y < old_width; y++)
                    fresh->ref((x + 1) * slice_size + int64_t{z + 1} * width + (y + 1)) =
                        dt_p->get(x * old_slice + int64_t{z} * old_width + y);
    }
    dt_p = std::move(fresh);
}

void VoxelDT::compute_squared_edt()
{
    std::cout << "VoxelDT::compute_squared_edt" << std::endl;
    Timer timer("squared edt", 1);
    allocate_distances();
    const unsigned char* v = voxels->voxels.get();

    // Along x; the ends of a line count as empty.
    for (int y = 0; y < width; y++)
        for (int z = 0; z < height; z++) {
            const int64_t first = int64_t{z} * width + y;
            // c counts the set voxels since the last empty one. Starting at 0 is what makes the
            // end of the line act as an empty voxel. Five set voxels in a row get 1, 4, 9, 16, 25
            // here; the way back offers 25, 16, 9, 4, 1, and the smaller values 1, 4, 9, 4, 1
            // remain.
            int c = 0;
            for (int x = 0; x < depth; x++) {
                const int64_t i = first + x * slice_size;
                c = v[i] ? c + 1 : 0;
                ref(i) = wrap16(int64_t{c} * c);
            }
            c = 0;
            for (int x = depth - 1; x >= 0; x--) {
                const int64_t i = first + x * slice_size;
                c = v[i] ? c + 1 : 0;
                const uint16_t d = v[i] ? wrap16(int64_t{c} * c) : 0;
                if (d < get(i))
                    ref(i) = d;
            }
        }

    // Along y, then along z: g(k) = min over j of (k - j)^2 + g(j).
    auto envelope = [this](int64_t first, int64_t step, int n, std::vector<uint16_t>& g) {
        // The line is copied first, since the results overwrite values that later k still need as
        // input. For g = 0, 9, 9 the entry k = 1 gets min(1 + 0, 0 + 9, 1 + 9) = 1, and k = 2 gets
        // min(4 + 0, 1 + 9, 0 + 9) = 4.
        for (int k = 0; k < n; k++)
            g[k] = get(first + k * step);
        for (int k = 0; k < n; k++) {
            // Zero is already the smallest possible value, so the stored entry can stay.
            if (g[k] == 0)
                continue;
            uint16_t best = VoxelDTData::kUnknown;
            for (int j = 0; j < n; j++) {
                const uint16_t d = wrap16(int64_t{k - j} * (k - j) + g[j]);
                if (j == 0 || d < best)
                    best = d;
            }
            ref(first + k * step) = best;
        }
    };
    // One buffer serves both passes, so it has the length of the longer line. Neighbours along y
    // are 1 index apart, those along z are width apart.
    std::vector<uint16_t> g(size_t(width > height ? width : height));
    for (int x = 0; x < depth; x++)
        for (int z = 0; z < height; z++)
            envelope(x * slice_size + int64_t{z} * width, 1, width, g);
    for (int x = 0; x < depth; x++)
        for (int y = 0; y < width; y++)
            envelope(x * slice_size + y, width, height, g);
}

void VoxelDT::init_boundary_distances()
{
    const unsigned char* v = voxels->voxels.get();
    const int64_t* offsets = voxels->nb_offsets;
    // The entries run parallel to nb_offsets, which must list 6 face, 12 edge and 8 corner
    // neighbours in that order.
    const int weight_of[26] = {
        weights.face, weights.face, weights.face, weights.face, weights.face, weights.face,
        weights.edge, weights.edge, weights.edge, weights.edge, weights.edge, weights.edge,
        weights.edge, weights.edge, weights.edge, weights.edge, weights.edge, weights.edge,
        weights.corner, weights.corner, weights.corner, weights.corner,
        weights.corner, weights.corner, weights.corner, weights.corner,
    };
    for (int64_t i = 0; i < nr_voxels; i++) {
        if (!v[i])
            continue;
        // If no empty neighbour is found, the low 16 bits of INT_MAX give 65535, unknown.
        int64_t b = INT_MAX;
        for (int k = 0; k < 26; k++) {
            const int64_t n = i + offsets[k];
            if (!voxels_internal::neighbour_inside(*voxels, i, n))
                continue;
            // Only empty voxels are read and only set ones written, so the order of the scan does
            // not affect the result.
            if (!v[n] && get(n) + weight_of[k] < b)
                b = get(n) + weight_of[k];
        }
        ref(i) = wrap16(b);
    }
}

int VoxelDT::find_median()
{
    std::cout << "VoxelDT::find_median" << std::endl;
    const unsigned char* v = voxels->voxels.get();
    int64_t histogram[256] = {};
    int64_t n = 0;
    for (int64_t i = 0; i < nr_voxels; i++)
        if (v[i]) {
            n++;
            const uint16_t d = get(i);
            // Unknown distances fall into the last bin too.
            histogram[d < 255 ? d : 255]++;
        }
    int median = -1;
    // With a single voxel h would start at 0, and bin 0 would end the search whatever the voxel's
    // value.
    if (n >= 2) {
        int64_t h = n / 2;
        median = 255;
        for (int j = 0; j < 256; j++) {
            // The search stops at the first bin where the running count reaches n / 2. For the
            // values 1, 4, 9, 16, h starts at 2 and reaches 0 at bin 4, so the median is 4.
            h -= histogram[j];
            if (h <= 0) {
                median = j;
                break;
            }
        }
    }
    std::cout << "Total number of voxels: " << n << std::endl;
    std::cout << "Median DT value: " << median << std::endl;
    return median;
}

int64_t VoxelDT::find_max_dt_seed(const Vector& closest_to, double margin_perc)
{
    std::cout << "VoxelDT::find_max_dt_seed" << std::endl;
    const unsigned char* v = voxels->voxels.get();
    const bool use_closest = closest_to.x != -1 || closest_to.y != -1 || closest_to.z != -1;
    int max_dt = -1;
    int64_t max_index = -1;
    double best = DBL_MAX;
    for (int64_t i = nr_voxels - 1; i >= 0; i--) {
        if (!v[i] || get(i) == VoxelDTData::kUnknown)
            continue;
        const int d = get(i);
        // The scan runs downwards and this test is strict, so without a closest_to point the
        // highest index wins among equal values.
        if (d > max_dt) {
            max_dt = d;
            max_index = i;
            best = DBL_MAX;
        } else if (d == max_dt && use_closest) {
            const double dist = Voxels::get_position(i).distance(closest_to);
            if (dist < best) {
                best = dist;
                max_index = i;
            }
        }
    }
    std::cout << "  max_index: " << max_index << ", max_dt: " << max_dt << std::endl;
    if (margin_perc <= 0)
        return max_index;

    // The margin applies to the stored values: a maximum of 200 with a margin of 10 admits voxels
    // from 180 upwards.
    const float min_dt = float(max_dt * (1 - margin_perc / 100));
    std::cout << "  min_dt: " << min_dt << std::endl;
    max_index = -1;
    best = DBL_MAX;
    for (int64_t i = 0; i < nr_voxels; i++) {
        if (!v[i] || get(i) == VoxelDTData::kUnknown || get(i) < min_dt)
            continue;
        const double dist = Voxels::get_position(i).distance(closest_to);
        if (dist < best) {
            best = dist;
            max_index = i;
        }
    }
    std::cout << "  with margin_perc of " << margin_perc << ", closest_to: " << closest_to
              << ", max_index = " << max_index << std::endl;
    return max_index;
}

std::ostream& operator<<(std::ostream& out, const VoxelDT& dt)
{
    std::cout << "VoxelDT operator<<" << std::endl;
    for (int x = 0; x < dt.depth; x++)
        for (int z = dt.height - 1; z >= 0; z--) {
            out << std::setw(2) << x << ", " << std::setw(2) << z << ": ";
            for (int y = 0; y < dt.width; y++) {
                const uint16_t d = dt.get(x * dt.slice_size + int64_t{z} * dt.width + y);
                if (d == 0)
                    out << ". ";
                else if (d == VoxelDTData::kUnknown)
                    out << "  ";
                else
                    out << std::setw(2) << d << " ";
            }
            out << "\n";
        }
    return out;
}
