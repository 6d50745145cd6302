// Operations that change a finished grid: dilation, downsampling, hollowing,
// cropping, expanding, borders, and two queries.
#include "voxel/Voxels.h"

#include "voxel/VoxelsInternal.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>
#include <numbers>
#include <vector>

using namespace voxels_internal;

// Grows the model by one voxel in all 26 directions and returns how many voxels were added. The
// first pass marks new voxels 3 and the second turns each 3 into 1, so that the next call can
// spread from them. A single set voxel in the middle of a 5x5x5 grid becomes a 3x3x3 cube, and the
// result is 26.
int64_t Voxels::dilate()
{
    std::cout << "Voxels::dilate" << std::endl;
    init_neighbour_offsets();

    // Only bytes equal to 1 spread, and new voxels are marked 3, so one call
    // adds exactly one layer. The outer layer of the grid is not visited, so
    // every flat neighbour of a visited voxel lies inside the grid.
    for (int x = 1; x < depth - 1; x++)
        for (int z = 1; z < height - 1; z++) {
            const int64_t row = get_index(x, 0, z);
            for (int y = 1; y < width - 1; y++) {
                const int64_t index = row + y;
                if (voxels[index] != 1)
                    continue;
                for (int k = 0; k < 26; k++) {
                    const int64_t nb = index + nb_offsets[k];
                    if (nb < 0 || nb >= size) {
                        std::cout << "Voxels::dilate error: nb_index out of range" << std::endl;
                        return 0;
                    }
                    if (voxels[nb] == 0)
                        voxels[nb] = 3;
                }
            }
        }

    int64_t added = 0;
    for (int64_t i = 0; i < size; i++)
        if (voxels[i] == 3) {
            voxels[i] = 1;
            if (types)
                types[i] = 1;
            added++;
        }
    return added;
}

// Halves the grid, rounding odd sides up. A new voxel is set when at least threshold voxels of its
// block are set: 1 keeps a block with a single voxel, 8 keeps only full ones. With width 5 the new
// width is 3, and the last column sees at most 4 voxels, so a threshold above 4 leaves it empty.
void Voxels::downsample(int threshold)
{
    std::cout << "Voxels::downsample" << std::endl;

    // Each new voxel stands for a 2x2x2 block of old ones. At an odd side the
    // last block is partial: its missing voxels count as empty, so no layer of
    // the model is lost and nothing outside the grid is read.
    const int new_width = (width + 1) / 2;
    const int new_height = (height + 1) / 2;
    const int new_depth = (depth + 1) / 2;
    const int64_t new_size = int64_t(new_width) * new_height * new_depth;

    voxels_copy = allocate_bytes(new_size);
    if (!voxels_copy) {
        std::cout << "  error: could not allocate memory for downsampled voxels" << std::endl;
        return;
    }

    // The four old rows of a new row of blocks, a row of zeros standing in
    // for those past an odd side.
    const std::vector<unsigned char> empty_row(size_t(width), 0);
    const auto old_row = [&](int x, int z) {
        return x < depth && z < height ? &voxels[get_index(x, 0, z)] : empty_row.data();
    };
    unsigned char* out = voxels_copy.get();
    for (int nx = 0; nx < new_depth; nx++)
        for (int nz = 0; nz < new_height; nz++) {
            const unsigned char* rows[4] = {old_row(2 * nx, 2 * nz), old_row(2 * nx, 2 * nz + 1),
                                            old_row(2 * nx + 1, 2 * nz), old_row(2 * nx + 1, 2 * nz + 1)};
            // Whole pairs run without a bounds test; an odd last column is handled after the loop,
            // where row[2 * ny + 1] would read past the row.
            const int pairs = width / 2;
            for (int ny = 0; ny < pairs; ny++) {
                int count = 0;
                for (const unsigned char* row : rows)
                    count += (row[2 * ny] != 0) + (row[2 * ny + 1] != 0);
                *out++ = count >= threshold ? 1 : 0;
            }
            if (width % 2) {
                int count = 0;
                for (const unsigned char* row : rows)
                    count += row[width - 1] != 0;
                *out++ = count >= threshold ? 1 : 0;
            }
        }

    // The loop above reads width, height and depth as the old extents, so they may change only
    // once the last block is done.
    swap_copy();
    set_extents(new_width, new_height, new_depth);
}

// Hollows the model: a voxel goes when all six of its face neighbours are set, even if an edge or
// corner neighbour is empty. A solid 5x5x5 cube with empty space around it loses its inner 27
// voxels and keeps 98.
void Voxels::remove_internal_voxels()
{
    std::cout << "Voxels::remove_internal_voxels" << std::endl;

    // Collect first, clear afterwards: every test sees the grid as it was.
    std::vector<int64_t> internal;
    int64_t count = 0;
    unsigned char nb[6];
    for_each_set_voxel(*this, [&](int64_t index, int x, int y, int z) {
        count++;
        if (is_inner(*this, x, y, z)) {
            for (int k = 0; k < 6; k++)
                nb[k] = voxels[index + nb_offsets[k]];
        } else {
            get_6_neighbours(index, nb);
        }
        if (!has_zero(nb, 6))
            internal.push_back(index);
    });

    const int64_t removed = int64_t(internal.size());
    std::cout << "  removing " << removed << " voxels, which leaves " << count - removed
              << " voxels" << std::endl;
    for (int64_t i : internal)
        voxels[i] = 0;
}

// Shrinks the grid to the box found by compute_bounding_box, both corners included. When that
// returns 0, or the memory cannot be had, the voxels and extents stay as they are.
void Voxels::crop()
{
    std::cout << "Voxels::crop" << std::endl;
    if (compute_bounding_box() == 0)
        return;

    // Extents and corners are in the order x, z, y.
    const int new_depth = bbox_extent[0];
    const int new_height = bbox_extent[1];
    const int new_width = bbox_extent[2];
    const int64_t new_size = int64_t(new_depth) * new_height * new_width;
    std::cout << "  new size: " << new_size << std::endl;

    Bytes cropped = allocate_bytes(new_size);
    if (!cropped) {
        std::cout << "  error allocating memory for cropped voxel model" << std::endl;
        return;
    }
    unsigned char* out = cropped.get();
    // Voxels along y are contiguous, so each (x, z) row is one memcpy. The rows fill the new
    // buffer completely, which is why it is not cleared first.
    for (int x = bbox_min[0]; x <= bbox_max[0]; x++)
        for (int z = bbox_min[1]; z <= bbox_max[1]; z++) {
            std::memcpy(out, &voxels[get_index(x, bbox_min[2], z)], size_t(new_width));
            out += new_width;
        }

    // The frame is copied out before set_extents and written back after it, so it survives that
    // call. The offset adds up over repeated crops: an offset of 10 and a box starting at 3 give
    // 13.
    int frame[3], offset[3];
    for (int i = 0; i < 3; i++) {
        frame[i] = frame_extent[i];
        offset[i] = frame_offset[i] + bbox_min[i];
    }
    voxels = std::move(cropped);
    set_extents(new_width, new_height, new_depth);
    std::copy(frame, frame + 3, frame_extent);
    std::copy(offset, offset + 3, frame_offset);
    print_filled_area();
}

// Pads the grid to a cube of the longest side. Voxels keep their (x, y, z), so empty space is
// added at the high ends only, but flat indices change: with width 4, height 2 and depth 3, voxel
// (1, 0, 0) moves from index 8 to 16.
void Voxels::expand()
{
    const int side = std::max({width, height, depth});
    std::cout << "Voxels::expand" << std::endl;
    std::cout << "  new dimensions [" << side << " x " << side << " x " << side << "]" << std::endl;

    int64_t new_size = 0;
    unsigned __int128 requested = 0;
    Bytes cube;
    if (voxel_count(side, side, side, new_size, requested))
        cube = allocate_bytes(new_size);
    if (!cube) {
        std::cout << "  error allocating memory for expanded voxel model" << std::endl;
        return;
    }
    std::memset(cube.get(), 0, size_t(new_size));
    const int64_t new_slice = int64_t(side) * side;
    for (int x = 0; x < depth; x++)
        for (int z = 0; z < height; z++)
            std::memcpy(&cube[x * new_slice + int64_t(z) * side], &voxels[get_index(x, 0, z)],
                        size_t(width));

    voxels = std::move(cube);
    set_extents(side, side, side);
    compute_bounding_box();
}

// Adds an empty layer around the grid, or with remove strips the outer layer along with any voxels
// in it. Failure to get memory ends the program, where crop and expand print and return. Going
// from 3x3x3 to 5x5x5, old (0, 0, 0) lands at flat index 25 + 5 + 1 = 31.
void Voxels::add_border(bool remove)
{
    assert(!remove || (width >= 2 && height >= 2 && depth >= 2));
    std::cout << "Voxels::add_border(" << (remove ? 1 : 0) << ")" << std::endl;

    const int step = remove ? -2 : 2;
    const int new_width = width + step;
    const int new_height = height + step;
    const int new_depth = depth + step;
    std::cout << "  old dimensions (d x h x w): " << depth << " x " << height << " x " << width
              << std::endl;
    std::cout << "  new dimensions (d x h x w): " << new_depth << " x " << new_height << " x "
              << new_width << std::endl;

    int64_t new_size = 0;
    unsigned __int128 requested = 0;
    if (!voxel_count(new_width, new_height, new_depth, new_size, requested))
        allocation_failed(requested, "voxels");
    Bytes bordered = allocate_bytes(new_size);
    if (!bordered)
        allocation_failed(requested, "voxels");
    std::memset(bordered.get(), 0, size_t(new_size));

    const int64_t new_slice = int64_t(new_width) * new_height;
    if (!remove) {
        // Old (x, y, z) goes to (x + 1, y + 1, z + 1); the new outer layer stays empty.
        for (int x = 0; x < depth; x++)
            for (int z = 0; z < height; z++)
                std::memcpy(&bordered[(x + 1) * new_slice + int64_t(z + 1) * new_width + 1],
                            &voxels[get_index(x, 0, z)], size_t(width));
    } else {
        // Old (x, y, z) inside the outer layer goes to (x - 1, y - 1, z - 1).
        for (int x = 1; x < depth - 1; x++)
            for (int z = 1; z < height - 1; z++)
                std::memcpy(&bordered[(x - 1) * new_slice + int64_t(z - 1) * new_width],
                            &voxels[get_index(x, 1, z)], size_t(new_width));
    }

    voxels = std::move(bordered);
    set_extents(new_width, new_height, new_depth);
    notify_refs();
}

// Returns the lowest flat index that holds a set voxel, which means the smallest x, then z, then
// y. An empty grid gives -1, so test the result before indexing with it.
int64_t Voxels::find_seed() const
{
    for (int64_t i = 0; i < size; i++)
        if (voxels[i]) {
            std::cout << "Voxels::find_seed, returning " << i << std::endl;
            return i;
        }
    std::cout << "Voxels::find_seed error: no voxels" << std::endl;
    return -1;
}

// Samples a sphere around width / 2 on all three axes, which is the middle only of a cubic grid.
// Each of the 64 phi steps fills one row of 64 theta steps. If radius exceeds the centre, out is
// left unwritten.
void Voxels::sample_sphere(int radius, unsigned char out[4096]) const
{
    const int centre = width / 2;
    if (radius > centre) {
        std::cout << "  Error: maximum radius is " << centre << std::endl;
        return;
    }
    for (int k = 0; k < 64; k++) {
        const double phi = (2 * k + 1) * std::numbers::pi / 128;
        for (int j = 0; j < 64; j++) {
            const double theta = j * 2 * std::numbers::pi / 64;
            const int x = centre + int(radius * std::sin(theta) * std::cos(phi));
            const int y = centre + int(radius * std::sin(theta) * std::sin(phi));
            const int z = centre + int(radius * std::cos(theta));
            // The test matters even at an allowed radius: with side 10 and radius 5, theta 0 gives
            // z = 10, one past the last layer. Such samples read as 0.
            const bool inside = x >= 0 && x < depth && y >= 0 && y < width && z >= 0 && z < height;
            out[64 * k + j] = inside && voxels[get_index(x, y, z)] ? 1 : 0;
        }
    }
}

void Voxels::add_noise(double amount)
{
    std::cout << "Voxels::add_noise(" << amount << ") " << "  DISABLED for now" << std::endl;
}
