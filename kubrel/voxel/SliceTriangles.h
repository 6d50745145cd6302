// Internal to the voxelizer: which triangles each slice of parity voting
// draws, and how the counts they leave add up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A face wholly behind a slice's near plane is not clipped, so it makes the
// same fragments for every slice it lies behind; only faces that cross the
// plane need drawing with that slice's own projection. Slices go from the
// far end towards the eye; each triangle is drawn once into the running
// count of triangles left behind, plus once for every slice it crosses; the
// saturating count does not depend on the order of the fragments.
//
// For one view, SliceTriangles sorts the packed triangles (9 floats each)
// by the slice they first lie wholly behind, so that slice i draws one range
// of them, and copies the triangles that cross planes into a segment tree of
// slice runs, so that slice i draws the few node ranges above its leaf.
// Per triangle it keeps no more than the copies of the crossing ones.
class SliceTriangles {
public:
    // n slices, slice i with its near plane at depth (i + 0.5) / n; depth is
    // the distance from the eye's plane along the view (eye towards centre,
    // one axis). Reorders triangles, which must outlive this.
    SliceTriangles(std::vector<float>& triangles, const double eye[3], const double centre[3], int n);

    // Depth of slice i's near plane: through the centres of its voxels.
    static double near_plane(int i, int n) { return (i + 0.5) / n; }

    // A range of packed triangles.
    struct Range {
        const float* xyz;
        size_t first;
        size_t count;
    };

    // The triangles that lie wholly behind slice i's near plane but not
    // behind that of slice i + 1.
    Range behind(int i) const;

    // Calls f(Range) for each non-empty range of triangles that reach behind
    // slice i's near plane without lying wholly behind it.
    template <typename F>
    void for_each_crossing(int i, F f) const
    {
        for (size_t node = size_t(i) + leaves; node >= 1; node /= 2)
            if (crossing_start[node + 1] > crossing_start[node])
                f(Range{crossing.data(), crossing_start[node], crossing_start[node + 1] - crossing_start[node]});
    }

private:
    const std::vector<float>& triangles;
    // Triangles with their last behind slice b start at behind_start[b + 1].
    std::vector<size_t> behind_start;
    size_t leaves = 1;  // leaf of slice i: node leaves + i; node 1 is the root
    std::vector<float> crossing;
    // Node k's copies are [crossing_start[k], crossing_start[k + 1]).
    std::vector<size_t> crossing_start;
};

// pixels: count pixels of four bytes (red, green, blue, alpha) as read from
// a slice, green counting the triangles newly drawn into the running count,
// blue those drawn for the slice alone. Adds green to behind (the running
// count) and writes behind + blue to votes, both saturating at 255 as the
// frame buffer does. behind and votes hold count bytes.
void add_slice_counts(const unsigned char* pixels, unsigned char* behind, unsigned char* votes, size_t count);
