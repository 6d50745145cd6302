/*
 * Checks a wall-clock timer that starts on construction and stops on destruction or through
 * stop(). The tests overwrite the timer's public readings to get known intervals without sleeping,
 * then look at the elapsed time, the lap differences or the captured standard output. Capturing
 * goes in pairs: a CaptureStdout() has to be ended by GetCapturedStdout() before the next one
 * begins.
 */
#include "math/Timer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(TimerTest, VerboseTimerReportsStartAndStop)
{
    testing::internal::CaptureStdout();
    {
        Timer timer("load", 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Timer [load] started\n");
        testing::internal::CaptureStdout();
        timer.start_seconds = timer.last_seconds - 2;  // pretend it started 2 s ago
        timer.start_microseconds = timer.last_microseconds;
    }
    std::string out = testing::internal::GetCapturedStdout();
    // Only the beginning and the end are compared, because the clock may move on between
    // last_seconds and the stop, so the number can be a little above 2.
    EXPECT_EQ(out.rfind("Timer [load] stopped at 2", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 9), " seconds\n");
}

TEST(TimerTest, QuietTimerPrintsNothing)
{
    testing::internal::CaptureStdout();
    {
        Timer timer("quiet", 0);
        timer.start_seconds = timer.last_seconds - 3;  // pretend it started 3 s ago
        timer.start_microseconds = timer.last_microseconds;
        timer.stop();
        EXPECT_GE(timer.elapsed, 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(TimerTest, LapTimesAndPrinting)
{
    Timer timer("laps", 0);
    // A lap time is the difference of neighbouring entries: index 2 gives 4.0 - 1.5 = 2.5.
    timer.laps = {0.0f, 1.5f, 4.0f};
    EXPECT_EQ(timer.get_lap_time(1), 1.5f);
    EXPECT_EQ(timer.get_lap_time(2), 2.5f);

    std::ostringstream out;
    timer.elapsed = 0.25f;
    out << timer;
    EXPECT_EQ(out.str(), "0.25");
}

TEST(TimerTest, LapTimeOutOfRange)
{
    Timer timer("t", 0);
    timer.lap();
    timer.lap();  // three laps now: valid indices 1 and 2
    struct Case { int index; const char* line; };
    const Case cases[] = {
        {0, "WallTimer::get_lap_time(0) error: index out of range [1 - 2]\n"},
        {3, "WallTimer::get_lap_time(3) error: index out of range [1 - 2]\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(timer.get_lap_time(c.index), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    // start() begins the lap list anew with one entry, so no index is valid and the printed range
    // becomes [1 - 0].
    timer.start();
    testing::internal::CaptureStdout();
    EXPECT_EQ(timer.get_lap_time(1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WallTimer::get_lap_time(1) error: index out of range [1 - 0]\n");
}

TEST(TimerTest, ClockHasMillisecondSteps)
{
    Timer timer("fast", 0);
    timer.stop();
    EXPECT_EQ(timer.start_microseconds % 1000, 0);
    EXPECT_EQ(timer.stop_microseconds % 1000, 0);
    // The elapsed time is the difference of the two readings.
    EXPECT_FLOAT_EQ(timer.elapsed, float(timer.stop_seconds - timer.start_seconds) +
                                       float(timer.stop_microseconds - timer.start_microseconds) / 1e6f);
}

}  // namespace
