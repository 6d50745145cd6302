#include "voxel/SliceTriangles.h"

#include "geom/SimpleMeshView.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kFloats = SimpleMeshView::kFloatsPerTriangle;

// The margin lies far above float rounding; triangles touching the far
// plane, where that plane's rounding decides, are drawn with every slice
// they reach.
constexpr double kDepthMargin = 1.0 / 65536;

double slice_near(int i, int n)
{
    return SliceTriangles::near_plane(i, n);
}

// Slices of one triangle: the last it lies wholly behind and the last whose
// near plane it reaches behind (-1: none). It crosses (behind, reach].
struct SliceExtent {
    int behind;
    int reach;
};

SliceExtent slice_extent(double nearest, double farthest, int n)
{
    int behind = -1;
    if (farthest < 1 - kDepthMargin && nearest > kDepthMargin) {
        behind = int(std::clamp(std::ceil(n * (nearest - kDepthMargin) - 0.5) - 1, -1.0, n - 1.0));
        while (behind >= 0 && !(slice_near(behind, n) + kDepthMargin < nearest))
            behind--;
        while (behind + 1 < n && slice_near(behind + 1, n) + kDepthMargin < nearest)
            behind++;
    }
    int reach = n - 1;
    if (farthest < slice_near(n - 1, n) - kDepthMargin) {
        reach = int(std::clamp(std::floor(n * (farthest + kDepthMargin) - 0.5), -1.0, n - 1.0));
        while (reach >= 0 && !(slice_near(reach, n) - kDepthMargin <= farthest))
            reach--;
        while (reach + 1 < n && slice_near(reach + 1, n) - kDepthMargin <= farthest)
            reach++;
    }
    return {behind, reach};
}

// Calls f(node) for the segment tree nodes that together cover leaves
// [first, last].
template <typename F>
void for_each_cover_node(size_t leaves, int first, int last, F f)
{
    for (size_t l = size_t(first) + leaves, r = size_t(last) + leaves + 1; l < r; l /= 2, r /= 2) {
        if (l & 1)
            f(l++);
        if (r & 1)
            f(--r);
    }
}

// Turns counts into start offsets in place; returns the total.
size_t counts_to_starts(std::vector<size_t>& counts)
{
    size_t total = 0;
    for (size_t& entry : counts) {
        const size_t count = entry;
        entry = total;
        total += count;
    }
    return total;
}

}  // namespace

SliceTriangles::SliceTriangles(std::vector<float>& packed, const double eye[3], const double centre[3],
                               int n)
    : triangles(packed)
{
    assert(n >= 1 && packed.size() % kFloats == 0);
    const size_t count = packed.size() / kFloats;
    assert(count <= UINT32_MAX);
    while (leaves < size_t(n))
        leaves *= 2;

    // The eye looks along one axis: a unit step along it, whatever the
    // distance to the centre it looks at. A non-finite corner makes the
    // depth non-finite, and the triangle crosses every slice.
    double step[3];
    for (int a = 0; a < 3; a++) {
        const double along = centre[a] - eye[a];
        step[a] = along > 0 ? 1 : along < 0 ? -1 : 0;
    }
    std::vector<SliceExtent> extents(count);
    for (size_t t = 0; t < count; t++) {
        const float* corner = &packed[kFloats * t];
        double nearest = HUGE_VAL, farthest = -HUGE_VAL;
        bool finite = true;
        for (int c = 0; c < 3; c++, corner += 3) {
            double depth = 0;
            for (int a = 0; a < 3; a++)
                depth += (corner[a] - eye[a]) * step[a];
            finite = finite && std::isfinite(depth);
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
        }
        extents[t] = finite ? slice_extent(nearest, farthest, n) : SliceExtent{-1, n - 1};
    }

    // Copies of the crossing triangles, node by node.
    crossing_start.assign(2 * leaves + 1, 0);
    for (const SliceExtent& e : extents)
        if (e.behind + 1 <= e.reach)
            for_each_cover_node(leaves, e.behind + 1, e.reach, [&](size_t k) { crossing_start[k]++; });
    crossing.resize(kFloats * counts_to_starts(crossing_start));
    std::vector<size_t> next(crossing_start);
    for (size_t t = 0; t < count; t++) {
        const SliceExtent& e = extents[t];
        if (e.behind + 1 <= e.reach)
            for_each_cover_node(leaves, e.behind + 1, e.reach, [&](size_t k) {
                std::copy_n(&packed[kFloats * t], kFloats, &crossing[kFloats * next[k]++]);
            });
    }

    // Sorted by their last behind slice, in place: each swap puts one
    // triangle where it belongs.
    behind_start.assign(size_t(n) + 2, 0);
    for (const SliceExtent& e : extents)
        behind_start[size_t(e.behind + 1)]++;
    counts_to_starts(behind_start);
    std::vector<uint32_t> destination(count);
    next = behind_start;
    for (size_t t = 0; t < count; t++)
        destination[t] = uint32_t(next[size_t(extents[t].behind + 1)]++);
    std::vector<SliceExtent>().swap(extents);
    float* base = packed.data();
    for (size_t s = 0; s < count; s++)
        while (destination[s] != s) {
            const size_t d = destination[s];
            std::swap_ranges(base + kFloats * s, base + kFloats * (s + 1), base + kFloats * d);
            std::swap(destination[s], destination[d]);
        }
}

SliceTriangles::Range SliceTriangles::behind(int i) const
{
    const size_t first = behind_start[size_t(i) + 1];
    return Range{triangles.data(), first, behind_start[size_t(i) + 2] - first};
}

void add_slice_counts(const unsigned char* pixels, unsigned char* behind, unsigned char* votes, size_t count)
{
    size_t p = 0;
#ifdef __SSE2__
    // Sixteen pixels at a time: green and blue gathered into bytes, then
    // added with saturation.
    const __m128i low_byte = _mm_set1_epi32(0xff);
    const auto gather = [&](const __m128i quad[4], int shift) {
        __m128i lanes[4];
        for (int k = 0; k < 4; k++)
            lanes[k] = _mm_and_si128(_mm_srli_epi32(quad[k], shift), low_byte);
        return _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]), _mm_packs_epi32(lanes[2], lanes[3]));
    };
    for (; p + 16 <= count; p += 16) {
        __m128i quad[4];
        for (int k = 0; k < 4; k++)
            quad[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * p) + k);
        __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(behind + p));
        now = _mm_adds_epu8(now, gather(quad, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(behind + p), now);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(votes + p), _mm_adds_epu8(now, gather(quad, 16)));
    }
#endif
    for (; p < count; p++) {
        const unsigned now = std::min(255u, unsigned(behind[p]) + pixels[4 * p + 1]);
        behind[p] = (unsigned char)now;
        votes[p] = (unsigned char)std::min(255u, now + pixels[4 * p + 2]);
    }
}
