/*
 * Spends a work allowance down to its last unit and checks that one unit more ends the process
 * with status 1 and a message naming the kind of work and the limit. The allowance is shared state
 * behind free functions, so the fixture resets it before and after each test.
 */
#include "process/work_meter.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// 1000 bytes read and a grid of 100 with no free units: loading may draw
// 1000 * 1000 units, work on the grid (2048 + 4 * 1000) * 100^2 = 60480000
// more.
class WorkMeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_work_meter();
        WorkBudget::free_units = 0;
        meter_bytes_read(1000);
        meter_grid(100);
    }
    void TearDown() override
    {
        WorkBudget::free_units = kept_;
        reset_work_meter();
    }

private:
    // Read when the fixture is constructed, before SetUp zeroes the static, so that TearDown can
    // put the old value back.
    int64_t kept_ = WorkBudget::free_units;
};

TEST_F(WorkMeterTest, GridWorkMayDrawWhatTheBytesYieldForEachColumn)
{
    EXPECT_EQ(work_left(), 1000000);
    charge_grid_work(61480000, "grid work");
    // EXPECT_EXIT matches the child's stderr, so descriptor 1 is pointed at it to have standard
    // output matched.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            charge_grid_work(1, "grid work");
        },
        testing::ExitedWithCode(1),
        "^Error: more work \\(grid work\\) than 61480000 units for 1000 bytes of model files and a grid of 100, "
        "the run is stopped\n$");
}

TEST_F(WorkMeterTest, OtherWorkMayNotDrawTheGridsShare)
{
    EXPECT_TRUE(draw_work(1000000));
    EXPECT_FALSE(draw_work(1));
    EXPECT_EXIT(
        {
            dup2(2, 1);
            charge_work(1, "conversion");
        },
        testing::ExitedWithCode(1),
        "^Error: more work \\(conversion\\) than 1000000 units for 1000 bytes of model files and a grid of 100, "
        "the run is stopped\n$");
}

}  // namespace
