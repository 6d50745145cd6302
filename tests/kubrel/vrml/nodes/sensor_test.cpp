// TimeSensor ticks and events, TouchSensor presses, and the per-frame
// updates over the library's sensor lists.

#include "vrml/nodes/Route.h"
#include "vrml/fields/SFFields.h"
#include "vrml/nodes/SensorNodes.h"
#include "vrml/scene/read_scene.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Sets the fields of time and touch sensors by hand, ticks or presses them, and checks the return
// value together with the fields that changed. The enumerators are the TimeSensor's field indices,
// so their order must match the node's: kCycleTime is 5, the id its error message prints. Values
// go in by two ways: field_at only stores, while event_in lets the sensor react. The tests of one
// sensor depend on the order of their calls, because each tick starts from the state the one
// before left.
enum { kCycleInterval, kEnabled, kLoop, kStartTime, kStopTime, kCycleTime, kFraction, kIsActive, kTime };

struct TickRow {
    double time;
    int result;
    int active;
    double cycle_time;
    double fraction;  // NAN: not looked at (the activating tick computes none)
};

class TimeSensorTest : public VrmlTest
{
protected:
    TimeSensor sensor;

    // Stores the time without sending an event, so the result comes from tick() alone.
    int tick_at(double seconds)
    {
        sensor.field_at<SFTime>(kTime)->value = seconds;
        return sensor.tick();
    }
    double fraction() const { return sensor.field_at<SFFloat>(kFraction)->value; }
    double cycle_time() const { return sensor.field_at<SFTime>(kCycleTime)->value; }
    int active() const { return sensor.field_at<SFBool>(kIsActive)->value; }
    void send_time(int index, double seconds)
    {
        SFTime value(seconds);
        sensor.event_in(index, &value);
    }
    void send_bool(int index, int on)
    {
        SFBool value(on);
        sensor.event_in(index, &value);
    }
    void run_ticks(const std::vector<TickRow>& rows)
    {
        // The rows share one sensor and can't be reordered or run singly: a wrap, for example, is
        // seen only against the fraction of an earlier row.
        for (const TickRow& row : rows) {
            SCOPED_TRACE(row.time);
            EXPECT_EQ(tick_at(row.time), row.result);
            EXPECT_EQ(active(), row.active);
            EXPECT_DOUBLE_EQ(cycle_time(), row.cycle_time);
            // NaN compares unequal to everything, itself included, so such a row has to skip the
            // comparison.
            if (!std::isnan(row.fraction)) {
                EXPECT_DOUBLE_EQ(fraction(), row.fraction);
            }
        }
    }
};

TEST_F(TimeSensorTest, OneCycleActivatesRunsAndEndsWithFractionOne)
{
    send_time(kStartTime, 0);
    EXPECT_EQ(sensor.timing_mode, 1);
    EXPECT_DOUBLE_EQ(sensor.end_time, 1);
    // The end is 0 + 1. The tick at 1.25 still returns 1 because it reports the deactivation, with
    // fraction 1 instead of 0.25. The tick at 1.5 returns 0, yet cycleTime follows the time.
    run_ticks({
        {0.5, 1, 1, 0.5, NAN},
        {0.75, 1, 1, 0.75, 0.75},
        {1.25, 1, 0, 1.25, 1.0},
        {1.5, 0, 0, 1.5, 1.0},
    });
}

TEST_F(TimeSensorTest, LoopingSensorWrapsToExactlyOneAndNeverEnds)
{
    send_bool(kLoop, 1);
    EXPECT_EQ(sensor.timing_mode, 0);
    // At 1.25 the fraction falls from 0.75 to 0.25, which is reported as 1. The tick after a wrap
    // gives its plain fraction again, 0.5 at 1.5.
    run_ticks({
        {0.5, 1, 1, 0.5, NAN},
        {0.75, 1, 1, 0.75, 0.75},
        {1.25, 1, 1, 1.25, 1.0},
        {1.5, 1, 1, 1.5, 0.5},
        {3.0, 1, 1, 3.0, 1.0},  // exactly at a cycle boundary: f = 0 < 0.5
        {3.25, 1, 1, 3.25, 0.25},
    });
}

TEST_F(TimeSensorTest, TickAtTheEndTimeKeepsItActive)
{
    // Nothing is sent before the first tick, so that tick has to work out the end time itself.
    // Only a time beyond the end deactivates: at exactly 1 the sensor stays active with fraction
    // 0.
    run_ticks({
        {0, 1, 1, 0, NAN},
        {1, 1, 1, 1, 0},
        {1.0001, 1, 0, 1.0001, NAN},
    });
}

TEST_F(TimeSensorTest, TimingModesAndEndTimes)
{
    // A stop not after the start is ignored: mode 1 ends at start + interval. With a later stop,
    // mode 2 (looping) ends at the stop and mode 3 at the earlier of both, so 5, 9 and 1 give 6. A
    // NaN stop also lands in mode 3 and leaves 0 + 1.
    struct Row {
        int loop;
        double start, stop, interval;
        int mode;
        double end;
    } rows[] = {
        {0, 0, 0, 2, 1, 2},     {1, 5, 9, 1, 2, 9},      {0, 5, 9, 1, 3, 6},
        {0, 5, 5.5, 1, 3, 5.5}, {0, 5, 6, 1, 3, 6},      {0, 0, NAN, 1, 3, 1},
    };
    for (const Row& row : rows) {
        TimeSensor s;
        s.field_at<SFBool>(kLoop)->value = row.loop;
        s.field_at<SFTime>(kStartTime)->value = row.start;
        s.field_at<SFTime>(kStopTime)->value = row.stop;
        s.field_at<SFTime>(kCycleInterval)->value = row.interval;
        s.compute_timing_mode();
        s.compute_end_time();
        EXPECT_EQ(s.timing_mode, row.mode) << row.start << " " << row.stop;
        EXPECT_DOUBLE_EQ(s.end_time, row.end) << row.start << " " << row.stop;
    }
}

TEST_F(TimeSensorTest, ValuesFromAFileCountAtTheFirstTick)
{
    std::vector<VrmlNode*> nodes;
    read_scene_text("TimeSensor { startTime 10 stopTime 12 loop TRUE cycleInterval 0.5 }",
                    &nodes);
    ASSERT_EQ(nodes.size(), 1u);
    TimeSensor* s = static_cast<TimeSensor*>(nodes[0]);
    // The refused tick at 13 must not use the sensor up: going back to 11 still starts it.
    s->field_at<SFTime>(kTime)->value = 13;
    EXPECT_EQ(s->tick(), 0);  // after stopTime: never starts
    s->field_at<SFTime>(kTime)->value = 11;
    EXPECT_EQ(s->tick(), 1);
    EXPECT_EQ(s->timing_mode, 2);
    EXPECT_DOUBLE_EQ(s->end_time, 12);
}

TEST_F(TimeSensorTest, ActiveSensorIgnoresStartIntervalAndEarlyStop)
{
    send_time(kStartTime, 1);
    ASSERT_EQ(tick_at(1.5), 1);
    send_time(kStartTime, 7);
    send_time(kCycleInterval, 9);
    // The start is 1, so a stop of 1 is not later and the field keeps 0. The stop of 1.75 further
    // down is later, and beats the cycle's end at 2.
    send_time(kStopTime, 1);
    EXPECT_DOUBLE_EQ(sensor.field_at<SFTime>(kStartTime)->value, 1);
    EXPECT_DOUBLE_EQ(sensor.field_at<SFTime>(kCycleInterval)->value, 1);
    EXPECT_DOUBLE_EQ(sensor.field_at<SFTime>(kStopTime)->value, 0);
    // A later stopTime is taken and ends it earlier than the cycle would.
    send_time(kStopTime, 1.75);
    EXPECT_EQ(sensor.timing_mode, 3);
    EXPECT_DOUBLE_EQ(sensor.end_time, 1.75);
    EXPECT_EQ(tick_at(1.8), 1);
    EXPECT_EQ(active(), 0);
}

TEST_F(TimeSensorTest, DisablingDeactivatesAndDisabledTicksDoNothing)
{
    send_bool(kLoop, 1);
    ASSERT_EQ(tick_at(0.5), 1);
    send_bool(kEnabled, 0);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(tick_at(2), 0);
    EXPECT_DOUBLE_EQ(cycle_time(), 0.5);
    // Disabled before and after: only stored.
    sensor.field_at<SFBool>(kIsActive)->value = 1;
    // isActive was set by hand, so a deactivation run by this event would show as 0.
    send_bool(kEnabled, 0);
    EXPECT_EQ(active(), 1);
}

TEST_F(TimeSensorTest, EventsOnEventOutsAreStoredAndReported)
{
    CapturedOutput output;
    send_time(kCycleTime, 4);
    // The nine fields end at index 8, so there is no field 9 to store into. The cycleTime event
    // before it is reported too, but its value is kept.
    send_time(9, 5);
    output.finish();
    EXPECT_EQ(output.out,
              "Event error: unknown field id 5 in node TimeSensor\n"
              "Event error: unknown field id 9 in node TimeSensor\n");
    EXPECT_DOUBLE_EQ(cycle_time(), 4);
}

TEST_F(TimeSensorTest, CopiesOnlyStoreEvents)
{
    VrmlNode* copy = sensor.create_copy();
    SFTime value(3);
    copy->event_in(kStartTime, &value);
    copy->event_in(kCycleTime, &value);
    EXPECT_EQ(copy->get_field(kStartTime)->text(), " 3 ");
    EXPECT_EQ(copy->get_field(kCycleTime)->text(), " 3 ");
    // The caller owns the copy.
    delete copy;
}

TEST_F(VrmlTest, TouchSensorPressesAndReleases)
{
    TouchSensor touch;
    // Field 4 is the TouchSensor's isActive, and the event to 5 below sets isOver.
    auto active = [&] { return touch.field_at<SFBool>(4)->value; };
    EXPECT_EQ(touch.set_pressed(1), 0);  // not over it
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(touch.set_pressed(0), 1);  // a release always reports
    SFBool over(1);
    touch.event_in(5, &over);
    EXPECT_EQ(touch.set_pressed(1), 1);
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(touch.set_pressed(1), 0);  // already active
    EXPECT_EQ(touch.set_pressed(0), 1);
    EXPECT_EQ(active(), 0);
}

TEST_F(VrmlTest, UpdatesReachEverySensorOfTheScene)
{
    std::vector<VrmlNode*> nodes;
    read_scene_text("TimeSensor { startTime 5 } TimeSensor { } TouchSensor { } "
                    "TouchSensor { isOver TRUE }",
                    &nodes);
    ASSERT_EQ(nodes.size(), 4u);
    // The update takes no nodes: it finds the sensors through the library's own lists.
    EXPECT_EQ(update_time_sensors(), 1);  // the second starts at 0
    EXPECT_EQ(static_cast<TimeSensor*>(nodes[0])->field_at<SFBool>(kIsActive)->value, 0);
    // The press goes to both touch sensors, but only the one with isOver set becomes active.
    EXPECT_EQ(update_touch_sensors(1), 1);
    EXPECT_EQ(nodes[2]->field_at<SFBool>(4)->value, 0);
    EXPECT_EQ(nodes[3]->field_at<SFBool>(4)->value, 1);
    EXPECT_EQ(process_pending_events(), 0);
}

}  // namespace
