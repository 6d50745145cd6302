// Digital topology in the 3x3x3 block around a voxel. Block position k has
// the block coordinates (k % 3, k % 9 / 3, k / 9) = (dy, dx, dz) + 1; the walks
// below run over constant adjacency lists of these positions.
#include "voxel/Voxels.h"
#include "voxel/VoxelsInternal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// The centre is the voxel under test, so the lists and counts leave it out and no walk can pass
// through it. kFaces runs z-1, x-1, y-1, y+1, x+1, z+1, unlike the six bytes of get_6_neighbours,
// so an index into one must not be used for the other.
constexpr int kCentre = 13;
constexpr int kFaces[6] = {4, 10, 12, 14, 16, 22};
// Face neighbours of each octant, as indices into the six of get_6_neighbours
// (0 x-1, 1 x+1, 2 z-1, 3 z+1, 4 y-1, 5 y+1).
constexpr int kOctantFaces[8][3] = {
    {0, 2, 4}, {0, 2, 5}, {1, 2, 5}, {1, 2, 4}, {0, 3, 4}, {0, 3, 5}, {1, 3, 5}, {1, 3, 4},
};

// Tells the kind of a position: 0 for the centre, 1 for a face, 2 for an edge, 3 for a corner.
// Position 1 is (1, 0, 0), so it is an edge.
int nonzero_steps(int k)
{
    return (k % 3 != 1) + (k % 9 / 3 != 1) + (k / 9 != 1);
}

// Largest and total coordinate difference of two positions.
void differences(int a, int b, int& largest, int& total)
{
    const int d[3] = {std::abs(a % 3 - b % 3), std::abs(a % 9 / 3 - b % 9 / 3), std::abs(a / 9 - b / 9)};
    largest = std::max({d[0], d[1], d[2]});
    total = d[0] + d[1] + d[2];
}

using AdjacencyLists = std::array<std::vector<int>, 27>;

AdjacencyLists make_lists(bool (*related)(int, int))
{
    AdjacencyLists lists;
    for (int p = 0; p < 27; p++)
        for (int q = 0; q < 27; q++)
            if (p != kCentre && q != kCentre && p != q && related(p, q))
                lists[p].push_back(q);
    return lists;
}

const AdjacencyLists& adjacency_26()
{
    static const AdjacencyLists lists = make_lists([](int p, int q) {
        int largest, total;
        differences(p, q, largest, total);
        return largest <= 1;
    });
    return lists;
}

bool six_adjacent(int p, int q)
{
    int largest, total;
    differences(p, q, largest, total);
    return total == 1;
}

// Over the 26 neighbours: corners may be crossed.
const AdjacencyLists& adjacency_6()
{
    static const AdjacencyLists lists = make_lists(six_adjacent);
    return lists;
}

// Within the 18-neighbourhood: faces and edges only.
const AdjacencyLists& adjacency_6_in_18()
{
    static const AdjacencyLists lists = make_lists([](int p, int q) {
        // Corners get empty lists and appear in no other list. Empty faces 4 and 10 are joined
        // directly if the edge 1 between them is empty too.
        return nonzero_steps(p) < 3 && nonzero_steps(q) < 3 && six_adjacent(p, q);
    });
    return lists;
}

// Marks every position reachable from start along lists through positions
// whose block value is (wanted set ? nonzero : zero).
std::array<bool, 27> walk(const unsigned char block[27], int start, const AdjacencyLists& lists, bool wanted_set)
{
    std::array<bool, 27> visited{};
    int stack[27 * 16];
    int top = 0;
    // start itself is not tested, so the caller must pass a position with the wanted value.
    // Marking on the push lets each position enter the stack only once, which bounds its depth.
    stack[top++] = start;
    visited[start] = true;
    while (top > 0) {
        const int p = stack[--top];
        for (int q : lists[p])
            if (!visited[q] && (block[q] != 0) == wanted_set) {
                visited[q] = true;
                stack[top++] = q;
            }
    }
    return visited;
}

int first_empty_face(const unsigned char block[27])
{
    for (int f : kFaces)
        if (!block[f])
            return f;
    return -1;
}

bool empty_faces_visited(const unsigned char block[27], const std::array<bool, 27>& visited)
{
    for (int f : kFaces)
        if (!block[f] && !visited[f])
            return false;
    return true;
}

}  // namespace

int Voxels::count_26_neighbours(int64_t index) const
{
    unsigned char block[27];
    get_block(index, block);
    int count = 0;
    for (int k = 0; k < 27; k++)
        if (k != kCentre && block[k])
            count++;
    return count;
}

bool Voxels::has_at_most_one_neighbour(int64_t index) const
{
    return count_26_neighbours(index) <= 1;
}

bool Voxels::is_isolated(int64_t index) const
{
    return count_26_neighbours(index) == 0;
}

int Voxels::count_circle(int circle, int64_t index) const
{
    int count = 0;
    for (int k = 0; k < 8; k++) {
        const int64_t n = index + circle_offsets[circle][k];
        // The range test has to come first, as n may lie outside the array.
        if (voxels_internal::neighbour_inside(*this, index, n) && voxels[n])
            count++;
    }
    return count;
}

int Voxels::count_octant_faces(int octant, int64_t index) const
{
    unsigned char faces[6];
    get_6_neighbours(index, faces);
    int count = 0;
    for (int f : kOctantFaces[octant])
        if (faces[f])
            count++;
    return count;
}

// Unlike adjacency_26, this also accepts the centre and a position paired with itself.
bool Voxels::block_adjacent(int a, int b)
{
    int largest, total;
    differences(a, b, largest, total);
    return largest <= 1;
}

// Needs at least one set neighbour, all set neighbours joined to each other by 26-steps, and all
// empty faces joined through empty positions by 6-steps. Inside a straight line along y only 12
// and 14 are set, and they are not joined, so the result is false.
bool Voxels::is_simple(int64_t index) const
{
    unsigned char block[27];
    get_block(index, block);
    int first_set = -1;
    for (int k = 0; k < 27 && first_set < 0; k++)
        if (k != kCentre && block[k])
            first_set = k;
    if (first_set < 0)
        return false;
    const std::array<bool, 27> reached = walk(block, first_set, adjacency_26(), true);
    for (int k = 0; k < 27; k++)
        if (k != kCentre && block[k] && !reached[k])
            return false;
    const int face = first_empty_face(block);
    if (face < 0)
        return true;
    return empty_faces_visited(block, walk(block, face, adjacency_6(), false));
}

// The end voxel of a line passes is_simple, as its one neighbour forms a single group; the count
// is what rules it out.
bool Voxels::is_simple_non_end(int64_t index) const
{
    return is_simple(index) && count_26_neighbours(index) > 1;
}

// Answers 0, 1 or 2, where 2 stands for two or more: one walk from the first empty face either
// reaches the others or does not. Inside a sheet one voxel thick across z, faces 4 and 22 are
// empty and no path joins them, which gives 2.
int Voxels::count_background_components(int64_t index) const
{
    unsigned char block[27];
    get_block(index, block);
    const int face = first_empty_face(block);
    if (face < 0)
        return 0;
    return empty_faces_visited(block, walk(block, face, adjacency_6_in_18(), false)) ? 1 : 2;
}

// No voxel is cleared, so each is judged against the same grid. Two neighbours may both be marked
// even where removing one would change the answer for the other.
void Voxels::mark_all_simple()
{
    std::cout << "Voxels::mark_all_simple" << std::endl;
    set_types_from_voxels();
    int64_t count = 0;
    for (int64_t i = 0; i < size; i++)
        if (voxels[i] && is_simple(i)) {
            // Bit 7 is kept and the rest replaced by 10: 0x80 becomes 138 and 1 becomes 10.
            if (types)
                types[i] = static_cast<unsigned char>((types[i] & 0x80) + 10);
            count++;
        }
    std::cout << "  marked " << count << " voxels" << std::endl;
}

void Voxels::find_feature_points()
{
    std::cout << "Voxels::find_feature_points" << std::endl;
    init_neighbour_offsets();
    int64_t extremal = 0, junction = 0;
    for (int64_t i = 0; i < size; i++) {
        if (!voxels[i])
            continue;
        const int n = count_26_neighbours(i);
        // Stays 4 for a voxel with two neighbours and also for an isolated one.
        unsigned char type = 4;
        if (n == 1) {
            type = 2;
            extremal++;
        } else if (n >= 3) {
            type = 3;
            junction++;
        }
        if (types)
            types[i] = type;
    }
    std::cout << "  found " << extremal << " extremal and " << junction << " junction points" << std::endl;
}
