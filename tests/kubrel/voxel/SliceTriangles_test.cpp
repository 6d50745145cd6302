// Which triangles each voting slice draws, and how the counts they leave add
// up; no GL needed.
#include "voxel/SliceTriangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// The view from +x: depth is 1 - x.
const double kEye[3] = {1, 0.5, 0.5};
const double kCentre[3] = {0.5, 0.5, 0.5};

void add_triangle(std::vector<float>& packed, float x0, float x1, float x2, float tag)
{
    // The tag in y tells the triangles apart after they are reordered.
    for (float x : {x0, x1, x2})
        packed.insert(packed.end(), {x, tag, 0.5f});
}

// Random triangles of every size, some touching the far plane (x = 0) or the
// eye's plane (x = 1), some on slice planes, one with a corner at infinity.
std::vector<float> make_triangles(int n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<float> packed;
    int tag = 0;
    for (int t = 0; t < 400; t++) {
        const float x = unit(random), size = t % 4 == 0 ? unit(random) : unit(random) / n * 3;
        add_triangle(packed, x, std::clamp(x + size, 0.0f, 1.0f), std::clamp(x - size / 2, 0.0f, 1.0f), float(tag++));
    }
    for (float x : {0.0f, 1.0f, 0.5f / n, 1 - 0.5f / n, 0.5f, 0.5f + 0.5f / n})
        add_triangle(packed, x, x, x, float(tag++));
    add_triangle(packed, 0.2f, INFINITY, 0.4f, float(tag++));
    return packed;
}

struct Extent {
    double nearest, farthest;
};

// For each slice: each triangle that reaches behind the slice's near plane
// is drawn exactly once, and one drawn from a behind range lies wholly
// behind that plane, so that clipping cannot change its fragments.
TEST(SliceTrianglesTest, EachSliceDrawsWhatLiesBehindItsPlaneOnce)
{
    for (int n : {1, 7, 64, 100}) {
        SCOPED_TRACE(n);
        std::vector<float> packed = make_triangles(n);
        std::map<float, Extent> extents;  // by tag
        for (size_t k = 0; k < packed.size(); k += 9) {
            const double depths[3] = {1 - packed[k], 1 - packed[k + 3], 1 - packed[k + 6]};
            const bool finite = std::isfinite(depths[0]) && std::isfinite(depths[1]) && std::isfinite(depths[2]);
            extents[packed[k + 1]] = finite ? Extent{*std::min_element(depths, depths + 3), *std::max_element(depths, depths + 3)}
                                            : Extent{-INFINITY, INFINITY};
        }
        const size_t count = packed.size() / 9;
        SliceTriangles slices(packed, kEye, kCentre, n);
        ASSERT_EQ(packed.size(), count * 9);

        std::vector<float> running;  // tags drawn into the running count so far
        for (int i = n - 1; i >= 0; i--) {
            SCOPED_TRACE(i);
            const double plane = SliceTriangles::near_plane(i, n);
            const SliceTriangles::Range behind = slices.behind(i);
            for (size_t t = behind.first; t < behind.first + behind.count; t++) {
                const float tag = behind.xyz[9 * t + 1];
                EXPECT_GT(extents[tag].nearest, plane + 1e-6);
                EXPECT_LT(extents[tag].farthest, 1 - 1e-6);
                running.push_back(tag);
            }
            std::vector<float> drawn(running);
            slices.for_each_crossing(i, [&](const SliceTriangles::Range& range) {
                for (size_t t = range.first; t < range.first + range.count; t++)
                    drawn.push_back(range.xyz[9 * t + 1]);
            });
            std::sort(drawn.begin(), drawn.end());
            EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end()) << "drawn twice";
            for (const auto& [tag, extent] : extents) {
                const bool reaches_behind = extent.farthest > plane + 1e-6;
                EXPECT_TRUE(!reaches_behind || std::binary_search(drawn.begin(), drawn.end(), tag))
                    << "missing " << tag;
            }
        }
    }
}

// Each byte of the plain sums, saturating at 255, for lengths around the
// sixteen pixels of one step and counts near the limit.
TEST(SliceTrianglesTest, SliceCountsAddUpAndSaturate)
{
    std::mt19937 random(11);
    for (size_t count : {0, 1, 15, 16, 17, 100, 4099}) {
        SCOPED_TRACE(count);
        std::vector<unsigned char> pixels(4 * count), behind(count), votes(count, 0xAA);
        for (auto& byte : pixels)
            byte = random() % 3 == 0 ? 250 + random() % 6 : random() % 256;
        for (auto& byte : behind)
            byte = random() % 2 ? 200 + random() % 56 : random() % 256;
        std::vector<unsigned char> expected_behind(count), expected_votes(count);
        for (size_t p = 0; p < count; p++) {
            expected_behind[p] = (unsigned char)std::min(255, behind[p] + pixels[4 * p + 1]);
            expected_votes[p] = (unsigned char)std::min(255, expected_behind[p] + pixels[4 * p + 2]);
        }
        add_slice_counts(pixels.data(), behind.data(), votes.data(), count);
        EXPECT_EQ(behind, expected_behind);
        EXPECT_EQ(votes, expected_votes);
    }
}

}  // namespace
