/*
 * Checks how objects attached to a grid hear about its changes. Constructing a VoxelRef copies the
 * grid's extents and puts the object on the static list refs; destroying it takes it off again.
 * When a grid is resized, update runs on the listed objects that belong to it, with old and new
 * extents at hand. The list is shared by all grids, so tests compare it with its earlier state or
 * look only at its tail.
 */
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFilter.h"
#include "voxel/VoxelRef.h"
#include "voxel/Voxels.h"

#include "voxel_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every update it is told about, with the extents it saw.
struct Observer : VoxelRef {
    // The log is held by reference and must outlive the observer.
    Observer(Voxels* grid, std::string name, std::vector<std::string>& log)
        : VoxelRef(grid), name(std::move(name)), log(log) {}
    void update() override
    {
        log.push_back(name + " " + std::to_string(old_depth) + "->" + std::to_string(depth) +
                      " changed " + std::to_string(dims_changed) + " voxels " +
                      std::to_string(nr_voxels));
    }
    std::string name;
    std::vector<std::string>& log;
};

TEST(VoxelRefTest, RegistersWithTheGridsExtents)
{
    auto grid = quiet_grid(2, 3, 4);
    // Other objects may already be listed, so only the difference counts.
    const size_t before = VoxelRef::refs.size();
    {
        VoxelRef ref(grid.get());
        ASSERT_EQ(VoxelRef::refs.size(), before + 1);
        EXPECT_EQ(VoxelRef::refs.back(), &ref);
        EXPECT_EQ(ref.width, 2);
        EXPECT_EQ(ref.height, 3);
        EXPECT_EQ(ref.depth, 4);
        EXPECT_EQ(ref.nr_voxels, 24);
        EXPECT_EQ(ref.slice_size, 6);
        // Set from the start, because the object has not yet dealt with these extents.
        EXPECT_EQ(ref.dims_changed, 1);
    }
    EXPECT_EQ(VoxelRef::refs.size(), before);

    Voxels empty;
    VoxelRef on_empty(&empty);
    // A grid that was never given a size has nothing to announce.
    EXPECT_EQ(on_empty.dims_changed, 0);
}

TEST(VoxelRefTest, OnlyObserversOfTheChangedGridAreUpdatedInOrder)
{
    auto a = quiet_grid(4, 4, 4);
    auto b = quiet_grid(4, 4, 4);
    std::vector<std::string> log;
    Observer a1(a.get(), "a1", log);
    Observer b1(b.get(), "b1", log);
    Observer a2(a.get(), "a2", log);

    stdout_of([&] { a->init(2, 2, 6, 0); });
    EXPECT_EQ(log, (std::vector<std::string>{"a1 4->6 changed 1 voxels 24",
                                             "a2 4->6 changed 1 voxels 24"}));
    // Listed between a1 and a2, yet skipped because it belongs to the other grid.
    EXPECT_EQ(b1.depth, 4);

    // An added border is announced too, with the old extents kept.
    log.clear();
    stdout_of([&] { b->add_border(false); });
    // One voxel on either side turns 4 into 6, and 6 * 6 * 6 is 216.
    EXPECT_EQ(log, (std::vector<std::string>{"b1 4->6 changed 1 voxels 216"}));
    // The grid's own flag is cleared once its observers have been told.
    EXPECT_EQ(a->changed, 0);
    EXPECT_EQ(b->changed, 0);
}

TEST(VoxelRefTest, DestroyingAnUnlistedCopyPrintsAnErrorAndKeepsTheList)
{
    auto grid = quiet_grid(2, 2, 2);
    VoxelRef first(grid.get());
    VoxelRef second(grid.get());
    const std::vector<VoxelRef*> listed = VoxelRef::refs;

    // The copy constructor does not register the copy, so its destructor finds no entry. It must
    // not remove the entry of first instead.
    std::string printed = stdout_of([&] { VoxelRef copy(first); });
    EXPECT_EQ(printed, "VoxelRef destructor error for VoxelRef, not found in refs list\n");
    EXPECT_EQ(VoxelRef::refs, listed);

    // Leaving keeps the order of the others.
    {
        VoxelRef third(grid.get());
        // On the heap, so that it can leave before fifth, which was registered after it.
        auto* middle = new VoxelRef(grid.get());
        VoxelRef fifth(grid.get());
        delete middle;
        const std::vector<VoxelRef*> expected = {&first, &second, &third, &fifth};
        // Only the last four entries are compared, whatever stands before them.
        EXPECT_EQ(std::vector<VoxelRef*>(VoxelRef::refs.end() - 4, VoxelRef::refs.end()),
                  expected);
    }
}

TEST(VoxelRefTest, FilterApplyAnnouncesItself)
{
    auto grid = quiet_grid(1, 1, 1);
    VoxelFilter filter(grid.get());
    // The base filter does no more than print its name.
    EXPECT_EQ(stdout_of([&] { filter.apply(); }), "VoxelFilter::apply\n");
}

}  // namespace
