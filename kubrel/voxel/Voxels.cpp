/*
 * Holds a grid of voxel bytes in one flat array and provides its allocation, coordinate
 * arithmetic, neighbour reads, voting, counting and printing. init checks the size, allocates the
 * arrays, rebuilds the neighbour offset tables and then notifies the references; the neighbour
 * reads depend on those tables matching the extents. In voting, vote adds one per odd pixel to a
 * cleared grid, slice by slice, and process_votes then turns the tallies into 0 or 1. The copy
 * operations work on a second array that store_copy has to fill beforehand. The static coordinate
 * functions take no grid and use the extents of the one that current points to.
 */
#include "voxel/Voxels.h"

#include "process/exit_program.h"
#include "process/heap.h"
#include "voxel/VoxelRef.h"
#include "voxel/VoxelsInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <new>


// Both constructors point this at the grid being made, so making a second grid changes what the
// static coordinate functions return for indices of the first.
Voxels* Voxels::current = nullptr;

namespace voxels_internal {

// The product is formed in 128 bits, where three non-negative ints cannot overflow, and only then
// compared with the 64-bit limit. A cube of 2097152 a side has 2^63 voxels, one more than
// INT64_MAX, and is refused. On refusal count is left alone, while requested still holds the full
// number for the error message.
bool voxel_count(int width, int height, int depth, int64_t& count, unsigned __int128& requested)
{
    assert(width >= 0 && height >= 0 && depth >= 0);
    requested = static_cast<unsigned __int128>(width) * unsigned(height) * unsigned(depth);
    if (requested > static_cast<unsigned __int128>(INT64_MAX))
        return false;
    count = static_cast<int64_t>(requested);
    return true;
}

Voxels::Bytes allocate_bytes(int64_t count)
{
    assert(count >= 0);
    // At least one byte is requested because calloc may return null for a size of zero, which
    // callers would take for a failed allocation.
    auto* bytes = static_cast<unsigned char*>(std::calloc(std::max<size_t>(size_t(count), 1), 1));
    // Large grids on 2 MB pages: with 4 KB pages the first touch of each page
    // of a 1024-cube costs more than the voxelization itself.
    if (bytes && count >= int64_t(8) << 20)
        advise_huge_pages(bytes, size_t(count));
    // Null is passed on unchanged when calloc fails, so each caller has to test the result. The
    // advice above starts at 8388608 bytes: a 204-cube (8489664) gets it, a 203-cube (8365427)
    // does not.
    return Voxels::Bytes(bytes);
}

// Works in three strides: 32 bytes, then 8, then single bytes for the tail. A count of 45 takes
// one block of 32, one word of 8 and 5 single bytes. The words are loaded with memcpy because
// bytes may start at any address, as the rows passed by compute_bounding_box do.
int64_t count_nonzero(const unsigned char* bytes, int64_t count)
{
    int64_t n = 0, i = 0;
    // Grids are mostly empty: skip 32 zero bytes per test.
    for (; i + 32 <= count; i += 32) {
        uint64_t words[4];
        std::memcpy(words, bytes + i, 32);
        if (!(words[0] | words[1] | words[2] | words[3]))
            continue;
        for (uint64_t word : words)
            n += nonzero_bytes(word);
    }
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word)
            n += nonzero_bytes(word);
    }
    for (; i < count; i++)
        n += bytes[i] != 0;
    return n;
}

namespace {

// Streams have no standard output operator for 128-bit integers, hence the conversion by hand.
// Digits come out lowest first and are inserted at the front; the do loop runs once even for 0,
// giving "0" and not an empty string.
std::string decimal(unsigned __int128 value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

}  // namespace

void allocation_failed(unsigned __int128 requested, const char* what)
{
    // The division rounds down, so a request below one million is reported as 0 million.
    std::cout << "  Error: could not allocate memory for " << decimal(requested / 1000000)
              << " million " << what << std::endl;
    exit_program(1);
}

}  // namespace voxels_internal

using namespace voxels_internal;

namespace {

// A neighbour's step in voxel coordinates; its flat offset is
// dx * slice_size + dz * width + dy.
struct Step {
    int dx, dy, dz;
};

// Faces x-1, x+1, z-1, z+1, y-1, y+1; then the 12 edges; then the 8 corners.
constexpr Step kNbSteps[26] = {
    {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0},
    {-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1},
    {-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0},
    {0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 1},
    {-1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, 1, 1},
    {1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {1, 1, 1},
};

// Entry k = 9 * (dz + 1) + 3 * (dx + 1) + (dy + 1).
constexpr Step block_step(int k)
{
    // The fields are in the order dx, dy, dz, which is not the order of the digits of k. For k =
    // 16: dx = 5 % 3 - 1 = 1, dy = 16 % 3 - 1 = 0, dz = 16 / 9 - 1 = 0, the neighbour at x + 1.
    return Step{(k / 3) % 3 - 1, k % 3 - 1, k / 9 - 1};
}

// Planes of fixed x, fixed y and fixed z, each walked around the voxel.
constexpr Step kCircleSteps[3][8] = {
    {{0, -1, -1}, {0, -1, 0}, {0, -1, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}},
    {{-1, 0, -1}, {-1, 0, 0}, {-1, 0, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}},
    {{-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}},
};

int64_t flat_offset(const Step& s, int64_t width, int64_t slice_size)
{
    return s.dx * slice_size + s.dz * width + s.dy;
}

// Reads count neighbours of index. The flat offset is used where the step
// stays inside the grid; a step across a face reads 0.
void read_neighbours(const Voxels& grid, int64_t index, const Step* steps, const int64_t* offsets,
                     int count, unsigned char* out)
{
    // This test also covers a grid of size 0, for which every index is out of range; without it
    // the divisions below would divide by a slice_size of 0.
    if (index < 0 || index >= grid.size) {
        std::memset(out, 0, size_t(count));
        return;
    }
    // Computed from this grid's own extents and not through get_coords, which would use those of
    // the current grid.
    const int x = int(index / grid.slice_size);
    const int z = int((index % grid.slice_size) / grid.width);
    const int y = int((index % grid.slice_size) % grid.width);
    const bool inner = is_inner(grid, x, y, z);
    for (int k = 0; k < count; k++) {
        const Step& s = steps[k];
        // The unsigned casts fold both bounds into one comparison: a coordinate of -1 becomes
        // 4294967295 and fails the test. With width 4, index 4 is y = 0 of the second row; its y -
        // 1 neighbour would be read at index 3, the far end of the first row, if the step were not
        // rejected here.
        const bool inside = inner ||
            (unsigned(x + s.dx) < unsigned(grid.depth) && unsigned(y + s.dy) < unsigned(grid.width) &&
             unsigned(z + s.dz) < unsigned(grid.height));
        out[k] = inside ? grid.voxels[index + offsets[k]] : 0;
    }
}

}  // namespace

// Delegating to the default constructor first zeroes the members and makes this grid the current
// one, so init and the references it notifies already find it in that state.
Voxels::Voxels(int width, int height, int depth, int with_types) : Voxels()
{
    init(width, height, depth, with_types);
    changed = 0;
}

Voxels::Voxels()
    : changed(0), width(0), height(0), depth(0), slice_size(0), size(0),
      bbox_min{0, 0, 0}, bbox_max{0, 0, 0}, bbox_extent{0, 0, 0},
      frame_extent{0, 0, 0}, frame_offset{0, 0, 0},
      translation(0, 0, 0), scale(1.0), nb_offsets{}, block_offsets{}, circle_offsets{}
{
    current = this;
}

void Voxels::init(int new_width, int new_height, int new_depth, int with_types)
{
    std::cout << "Voxels::init(" << new_width << ", " << new_height << ", " << new_depth << ", "
              << with_types << ")" << std::endl;

    // The size is checked before a member changes, and the frame is reset only after the extents
    // are stored because it copies them. Translation and scale are not touched here.
    int64_t count = 0;
    unsigned __int128 requested = 0;
    if (!voxel_count(new_width, new_height, new_depth, count, requested))
        allocation_failed(requested, "voxels");
    width = new_width;
    height = new_height;
    depth = new_depth;
    slice_size = int64_t(width) * height;
    size = count;
    reset_frame();

    // The old array is freed before the new one is requested, so the two never occupy memory
    // together.
    voxels.reset();
    voxels = allocate_bytes(size);
    if (!voxels)
        allocation_failed(requested, "voxels");

    // The copies belong to the old extents and would no longer match. The type array goes too, and
    // stays null without with_types, which is how the other methods tell that the grid has no
    // types.
    voxels_copy.reset();
    types_copy.reset();
    types.reset();
    if (with_types) {
        types = allocate_bytes(size);
        if (!types)
            allocation_failed(requested, "voxel type values");
    }

    // Fresh arrays are zero already.
    announce_clear();
    // The offsets are rebuilt before the references are told, so the grid they are told about is
    // complete.
    init_neighbour_offsets();
    notify_refs();
}

// The arrays come from calloc and must go back through free; the delete[] that unique_ptr uses by
// default would not match.
void Voxels::FreeBytes::operator()(unsigned char* bytes) const
{
    std::free(bytes);
}

void Voxels::announce_clear()
{
    std::cout << "  Voxels::clear" << std::endl;
}

void Voxels::clear(unsigned value)
{
    announce_clear();
    if (!voxels)
        return;  // a grid made without init has no arrays
    // Only the low byte counts: a value of 257 fills with 1, and 256 empties the grid.
    std::memset(voxels.get(), int(value & 0xff), size_t(size));
    if (types)
        std::memset(types.get(), 0, size_t(size));
}

void Voxels::get_dimensions(int& w, int& h, int& d) const
{
    w = width;
    h = height;
    d = depth;
}

// update_all takes no argument, so the flag marks this grid as the changed one. It has to be set
// before the call and cleared after it, or a later notification from another grid would find this
// one still marked.
void Voxels::notify_refs()
{
    changed = 1;
    VoxelRef::update_all();
    changed = 0;
}

// Changes only the numbers and tables, not the arrays. The caller has to see to it that voxels,
// and types if present, hold the new size in bytes. The frame is reset as well, so a caller that
// wants to keep an earlier frame must save it first.
void Voxels::set_extents(int new_width, int new_height, int new_depth)
{
    width = new_width;
    height = new_height;
    depth = new_depth;
    slice_size = int64_t(width) * height;
    size = slice_size * depth;
    reset_frame();
    init_neighbour_offsets();
}

void Voxels::reset_frame()
{
    frame_extent[0] = depth;
    frame_extent[1] = height;
    frame_extent[2] = width;
    frame_offset[0] = frame_offset[1] = frame_offset[2] = 0;
}

// The inverse of get_index. With width 4 and height 3 a slice is 12 voxels, so index 31 gives x =
// 2 with 7 left over, then z = 1 and y = 3. The current grid must not be empty, since slice and
// width are divisors.
void Voxels::get_coords(int64_t index, int& x, int& y, int& z)
{
    assert(current != nullptr);
    const int64_t slice = current->slice_size;
    x = int(index / slice);
    z = int((index % slice) / current->width);
    y = int((index % slice) % current->width);
}

// Each coordinate is divided by its own extent, so a grid that is not a cube is stretched to the
// unit cube. The result is the voxel's low corner, not its centre: x = 3 at depth 4 gives 0.75.
// Translation and scale are not applied.
Vector Voxels::get_position(int64_t index)
{
    int x, y, z;
    get_coords(index, x, y, z);
    return Vector(float(x) / float(current->depth), float(y) / float(current->width),
                  float(z) / float(current->height));
}

// In voxel units and without the root. The 64-bit differences matter: 50000 squared is already
// 2500000000, too large for an int.
int64_t Voxels::squared_distance(int64_t index_a, int64_t index_b)
{
    int xa, ya, za, xb, yb, zb;
    get_coords(index_a, xa, ya, za);
    get_coords(index_b, xb, yb, zb);
    const int64_t dx = xa - xb, dy = ya - yb, dz = za - zb;
    return dx * dx + dy * dy + dz * dz;
}

// Must run after each change of width or slice_size, because the reads trust these tables. For
// width 4 and slice_size 12 the six face offsets are -12, 12, -4, 4, -1 and 1.
void Voxels::init_neighbour_offsets()
{
    for (int k = 0; k < 26; k++)
        nb_offsets[k] = flat_offset(kNbSteps[k], width, slice_size);
    for (int k = 0; k < 27; k++)
        block_offsets[k] = flat_offset(block_step(k), width, slice_size);
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 8; k++)
            circle_offsets[c][k] = flat_offset(kCircleSteps[c][k], width, slice_size);
}

void Voxels::get_6_neighbours(int64_t index, unsigned char out[6]) const
{
    read_neighbours(*this, index, kNbSteps, nb_offsets, 6, out);
}

void Voxels::get_12_edge_neighbours(int64_t index, unsigned char out[12]) const
{
    // Steps and offsets are shifted by the same 6 faces, so entry k of one still describes entry k
    // of the other. The corners start at 18, after 6 faces and 12 edges.
    read_neighbours(*this, index, kNbSteps + 6, nb_offsets + 6, 12, out);
}

void Voxels::get_8_corner_neighbours(int64_t index, unsigned char out[8]) const
{
    read_neighbours(*this, index, kNbSteps + 18, nb_offsets + 18, 8, out);
}

void Voxels::get_block(int64_t index, unsigned char out[27]) const
{
    // Built at compile time from the same block_step that fills block_offsets, which keeps the
    // bounds test and the flat offset of each position in agreement.
    static constexpr std::array<Step, 27> kBlockSteps = [] {
        std::array<Step, 27> steps{};
        for (int k = 0; k < 27; k++)
            steps[k] = block_step(k);
        return steps;
    }();
    read_neighbours(*this, index, kBlockSteps.data(), block_offsets, 27, out);
}

int Voxels::has_zero(const unsigned char* values, int n)
{
    for (int i = 0; i < n; i++)
        if (values[i] == 0)
            return 1;
    return 0;
}

namespace {

// Sum of the raw bytes over the box [x_start, x_end) x [y_start, y_end) x [z_start, z_end).
unsigned sum_box(const Voxels& grid, int x_start, int x_end, int y_start, int y_end, int z_start,
                 int z_end)
{
    // The loops follow the index order, so memory is read forwards. An empty or reversed range
    // adds nothing and gives 0; the coordinates are not checked against the extents.
    unsigned sum = 0;
    for (int x = x_start; x < x_end; x++)
        for (int z = z_start; z < z_end; z++)
            for (int y = y_start; y < y_end; y++)
                sum += grid.voxels[grid.get_index(x, y, z)];
    return sum;
}

}  // namespace

// The fixed coordinate becomes a range one voxel thick. Mind the argument order in these three
// methods: some ranges are passed end first, here z_end before z_start but y_start before y_end,
// and swapping them silently gives 0.
unsigned Voxels::sum_at_x(int x, int z_end, int z_start, int y_start, int y_end) const
{
    return sum_box(*this, x, x + 1, y_start, y_end, z_start, z_end);
}

unsigned Voxels::sum_at_y(int y, int z_end, int z_start, int x_end, int x_start) const
{
    return sum_box(*this, x_start, x_end, y, y + 1, z_start, z_end);
}

unsigned Voxels::sum_at_z(int z, int x_end, int x_start, int y_start, int y_end) const
{
    return sum_box(*this, x_start, x_end, y_start, y_end, z, z + 1);
}

void Voxels::store_copy()
{
    // The previous copy is released only after the new array has been allocated, so a repeated
    // call briefly holds both.
    voxels_copy = allocate_bytes(size);
    if (!voxels_copy)
        allocation_failed(static_cast<unsigned __int128>(size), "voxels");
    std::memcpy(voxels_copy.get(), voxels.get(), size_t(size));
    if (types) {
        types_copy = allocate_bytes(size);
        if (!types_copy)
            allocation_failed(static_cast<unsigned __int128>(size), "voxel type values");
        std::memcpy(types_copy.get(), types.get(), size_t(size));
    }
}

// A bitwise AND of the bytes, which equals an intersection of the set voxels when both arrays hold
// 0 and 1. Other values can cancel: 2 & 1 is 0 although both voxels were set. The copy must have
// the current extents, and the types are left as they are.
void Voxels::and_with_copy()
{
    if (!voxels_copy) {
        std::cout << "Voxels::and_with_copy error: no copy available" << std::endl;
        return;
    }
    for (int64_t i = 0; i < size; i++)
        voxels[i] &= voxels_copy[i];
}

void Voxels::swap_copy()
{
    if (!voxels_copy) {
        std::cout << "Voxels::swap_copy error: no copy available" << std::endl;
        return;
    }
    // Only the pointers change hands, so the cost does not depend on the grid size and a second
    // call restores the first state. The extents are not exchanged.
    voxels.swap(voxels_copy);
    if (types_copy)
        types.swap(types_copy);
}

void Voxels::set_types_from_voxels()
{
    set_types(1);
}

void Voxels::set_types(unsigned char value)
{
    if (!types)
        return;
    // Empty voxels get 0 and the whole byte is replaced, so earlier type codes and flags are lost.
    // A value of 128 or more sets the flag in bit 7 as well.
    for (int64_t i = 0; i < size; i++)
        types[i] = voxels[i] ? value : 0;
}

void Voxels::clear_type_flags()
{
    if (!types)
        return;
    // Keeps the type code in the low seven bits: 0x8a becomes 0x0a, type 10.
    for (int64_t i = 0; i < size; i++)
        types[i] &= 0x7f;
}

void Voxels::vote(const unsigned char* pixels, int axis, int direction, int slice)
{
    if (axis < 0 || axis > 2) {
        std::cout << "Voxels::vote error: unknown axis " << axis << std::endl;
        return;
    }
    // Image column i and row j land on these coordinates; the Voxelizer's
    // grid is a cube, so every one stays inside it.
    assert(slice >= 0 && slice < (axis == 0 ? depth : axis == 1 ? width : height));
    assert(axis == 0 || width <= depth);
    assert(axis != 2 || height <= width);
    // Voxel (column i, row j) of the image lies at base + j * row_step +
    // i * column_step, i counted along the grid coordinate.
    int64_t base, row_step, column_step;
    if (axis == 0) {  // (slice, i, j)
        base = slice * slice_size;
        row_step = width;
        column_step = 1;
    } else if (axis == 1) {  // (i, slice, j)
        // For a 4-cube with slice 2 this gives base 2, row_step 4 and column_step 16. Column 3 of
        // row 1 lands on 2 + 4 + 48 = 54, which is get_index(3, 2, 1).
        base = slice;
        row_step = width;
        column_step = slice_size;
    } else {  // (i, j, slice)
        base = int64_t(slice) * width;
        row_step = 1;
        column_step = slice_size;
    }
    // The bit loops below turn the position of a set bit into a pixel number, which holds only if
    // the first pixel in memory is the lowest byte of the word.
    static_assert(std::endian::native == std::endian::little, "pixel k of a word is its byte k");
    constexpr uint64_t kLowBits = 0x0101010101010101u;
    for (int j = 0; j < height; j++) {
        const unsigned char* row = pixels + int64_t(j) * width;
        unsigned char* line = voxels.get() + base + j * row_step;
        // A direction of 0 or less mirrors the image: at width 4, column 0 votes at i = 3.
        const auto add_vote = [&](int column) {
            const int i = direction > 0 ? column : width - 1 - column;
            line[i * column_step]++;
        };
        // Eight pixels a word, four words a test: most of an image votes for
        // nothing.
        int column = 0;
        for (; column + 32 <= width; column += 32) {
            uint64_t words[4];
            std::memcpy(words, row + column, 32);
            // Only the lowest bit of a pixel counts, so a block of pixels with value 2 is skipped
            // although it is not zero.
            if (!((words[0] | words[1] | words[2] | words[3]) & kLowBits))
                continue;
            // The mask leaves at most one bit per pixel, at bit 8 * p for pixel p, and odd &= odd
            // - 1 removes the lowest one after its vote. A bit at position 16 in word 1 is pixel 2
            // of that word, hence column + 8 + 2.
            for (int k = 0; k < 4; k++)
                for (uint64_t odd = words[k] & kLowBits; odd; odd &= odd - 1)
                    add_vote(column + 8 * k + std::countr_zero(odd) / 8);
        }
        // These two loops finish what the blocks of 32 leave over. At width 100 the blocks cover
        // 96 columns, no full word remains, and the last 4 pixels are tested singly.
        for (; column + 8 <= width; column += 8) {
            uint64_t word;
            std::memcpy(&word, row + column, 8);
            for (uint64_t odd = word & kLowBits; odd; odd &= odd - 1)
                add_vote(column + std::countr_zero(odd) / 8);
        }
        for (; column < width; column++)
            if (row[column] & 1)
                add_vote(column);
    }
}

// Replaces the tallies in place, so it must run once, after the last vote: a second run would see
// only 0 and 1, all below 3, and empty the grid.
void Voxels::process_votes()
{
    std::cout << "Voxels::process_votes" << std::endl;
    unsigned char* grid = voxels.get();
    const int64_t count = size;
    for (int64_t i = 0; i < count; i++)
        grid[i] = grid[i] >= 3 ? 1 : 0;
}

int64_t Voxels::compute_bounding_box()
{
    std::cout << "Voxels::compute_bounding_box" << std::endl;
    // Order x, z, y in every triple.
    int lo[3] = {depth, height, width};
    // The start values lie outside the grid on the opposite sides, so the first set voxel replaces
    // both limits on every axis.
    int hi[3] = {-1, -1, -1};
    int64_t count = 0;
    // Row by row (y runs along a row): only the first and last set voxel of
    // a row can widen the box, and most rows are empty.
    const unsigned char* row = voxels.get();
    for (int x = 0; x < depth; x++)
        for (int z = 0; z < height; z++, row += width) {
            const int64_t in_row = count_nonzero(row, width);
            if (!in_row)
                continue;
            count += in_row;
            int first = 0, last = width - 1;
            // These two scans have no bounds test; they stop because the count above showed at
            // least one set voxel in the row. With bytes set at y = 2 and y = 5 they end at first
            // = 2 and last = 5, an extent of 4 in y.
            while (!row[first])
                first++;
            while (!row[last])
                last--;
            const int c_lo[3] = {x, z, first}, c_hi[3] = {x, z, last};
            for (int a = 0; a < 3; a++) {
                lo[a] = std::min(lo[a], c_lo[a]);
                hi[a] = std::max(hi[a], c_hi[a]);
            }
        }
    // Without a set voxel lo and hi still hold their start values, so zeros are stored in their
    // place.
    for (int a = 0; a < 3; a++) {
        bbox_min[a] = count ? lo[a] : 0;
        bbox_max[a] = count ? hi[a] : 0;
        bbox_extent[a] = count ? hi[a] - lo[a] + 1 : 0;
    }
    return count;
}

// Returns what the last compute_bounding_box stored, in the order x, z, y. Later changes to the
// voxels do not show until it runs again.
void Voxels::get_bounding_box(int min[3], int max[3]) const
{
    for (int a = 0; a < 3; a++) {
        min[a] = bbox_min[a];
        max[a] = bbox_max[a];
    }
}

int64_t Voxels::print_filled_area()
{
    std::cout << "Voxels::print_filled_area" << std::endl;
    // Refreshes the box members, which the lines below print in their stored order x, z, y.
    const int64_t count = compute_bounding_box();
    std::cout << "  area filled: " << bbox_extent[0] << " x " << bbox_extent[1] << " x "
              << bbox_extent[2] << std::endl;
    std::cout << "  integer bounding box: [" << bbox_min[0] << "," << bbox_min[1] << ","
              << bbox_min[2] << "] - [" << bbox_max[0] << "," << bbox_max[1] << "," << bbox_max[2]
              << "]" << std::endl;
    return count;
}

void Voxels::print_count() const
{
    // Scans the whole grid; the overload with an argument spares a caller that already has the
    // count this pass.
    print_count(count_nonzero(voxels.get(), size));
}

void Voxels::print_count(int64_t count) const
{
    std::cout << "Voxels::print_count" << std::endl;
    std::cout << "  counted " << count << " set voxels out of " << size << std::endl;
}

// Expects voxels of 0 and 1, which it exchanges. Another value stays set: 1 - 2 wraps to 255.
void Voxels::invert()
{
    std::cout << "Voxels::invert" << std::endl;
    for (int64_t i = 0; i < size; i++)
        voxels[i] = static_cast<unsigned char>(1 - voxels[i]);
}

namespace {

// One line per x and z (z from the top down): the bytes of the row, bit 7
// cleared, for set voxels, and "." for empty ones.
void print_slices(std::ostream& out, const Voxels& grid, const unsigned char* values)
{
    for (int x = 0; x < grid.depth; x++)
        for (int z = grid.height - 1; z >= 0; z--) {
            out << std::setw(2) << x << ", " << std::setw(2) << z << ": ";
            for (int y = 0; y < grid.width; y++) {
                const int64_t index = grid.get_index(x, y, z);
                // The voxel array decides what is empty even when values is the type array, so a
                // set voxel of type 0 prints as 0 and not as a dot. The mask also turns the byte
                // into an int, which prints as a number and not as a character.
                if (grid.voxels[index])
                    out << (values[index] & 0x7f) << " ";
                else
                    out << ". ";
            }
            out << std::endl;
        }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Voxels& grid)
{
    std::cout << "Voxels operator<<" << std::endl;
    print_slices(out, grid, grid.voxels.get());
    std::cout << std::endl << "-----" << std::endl << std::endl;
    // The second pass shows the type codes in the same layout as the voxels and is left out for a
    // grid without types.
    if (grid.types)
        print_slices(out, grid, grid.types.get());
    return out;
}
