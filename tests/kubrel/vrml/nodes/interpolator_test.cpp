// Interpolators answering set_fraction events: the key search, each class's
// blend, and the events they report.

#include "vrml/nodes/InterpolatorNodes.h"
#include "vrml/fields/MFFields.h"
#include "vrml/scene/read_scene.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One helper serves all the interpolator classes, because set_fraction is field 0 and
// value_changed is field 3 in each one used here.
class InterpolatorTest : public VrmlTest
{
protected:
    // The one node of the text.
    VrmlNode* read_node(const std::string& text)
    {
        std::vector<VrmlNode*> nodes;
        read_scene_text(text.c_str(), &nodes);
        // EXPECT is used because ASSERT only works in functions that return nothing. Text that
        // gives no node therefore ends in a null pointer, which the caller can check.
        EXPECT_EQ(nodes.size(), 1u);
        return nodes.empty() ? nullptr : nodes[0];
    }
    // value_changed's text after a set_fraction event.
    std::string value_at(VrmlNode* node, double fraction)
    {
        SFFloat event(fraction);
        node->event_in(0, &event);
        return node->get_field(3)->text();
    }
};

struct FractionCase {
    const char* name;
    const char* node;
    double fraction;
    const char* value;  // value_changed as text
};

const char kScalar[] = "ScalarInterpolator { key [0 1] keyValue [10 20] }";
// Two values share the key 0.5. Exactly at 0.5 the first one, 1, is taken; above it the blend
// starts from the second, so 0.75 lies halfway between 2 and 3 and gives 2.5.
const char kRepeated[] = "ScalarInterpolator { key [0 0.5 0.5 1] keyValue [0 1 2 3] }";
// The four numbers of a rotation are blended one by one, so halfway the axis is 0 0.5 0.5, shorter
// than a unit vector, and the angle is 1.5.
const char kOrientation[] =
    "OrientationInterpolator { key [0 1] keyValue [0 0 1 0, 0 1 0 3] }";
// Four points for two keys make two points per key. Halfway, the first point blends with the third
// to 1 1 1 and the second with the fourth to 10 2 0.
const char kCoordinate[] =
    "CoordinateInterpolator { key [0 1] keyValue [0 0 0, 10 0 0, 2 2 2, 10 4 0] }";
const char kPosition[] = "PositionInterpolator { key [0 1] keyValue [0 0 0, 2 4 6] }";
const char kColor[] = "ColorInterpolator { key [0 1] keyValue [1 0 0, 0 0 1] }";
const char kNormal[] = "NormalInterpolator { key [0 1] keyValue [1 0 0, 0 1 0] }";
// The first key is 1, so a fraction of 0.5 counts as below it and takes the first value, 5,
// without a blend.
const char kDescending[] = "ScalarInterpolator { key [1 0] keyValue [5 7] }";

// Inside the keys the blend is linear: 0.25 between 10 and 20 gives 12.5. Outside them the nearest
// end value is used. NAN compares false with every key, so no value is set and value_changed keeps
// its initial 0.
const FractionCase kFractionCases[] = {
    {"ScalarInside", kScalar, 0.25, " 12.5 "},
    {"ScalarBelowFirstKey", kScalar, -1, " 10 "},
    {"ScalarAboveLastKey", kScalar, 2, " 20 "},
    {"ScalarAtLastKey", kScalar, 1, " 20 "},
    {"ScalarAtFirstKey", kScalar, 0, " 10 "},
    {"RepeatedKeyTakesTheFirstValue", kRepeated, 0.5, " 1 "},
    {"AboveRepeatedKeyBlendsFromTheLast", kRepeated, 0.75, " 2.5 "},
    {"OrientationAxisNotNormalised", kOrientation, 0.5, " 0 0.5 0.5 1.5 "},
    {"CoordinateBlendsEachValueOfAKey", kCoordinate, 0.5, " [  1 1 1  10 2 0  ] "},
    {"CoordinateWholeKey", kCoordinate, 1, " [  2 2 2  10 4 0  ] "},
    {"Position", kPosition, 0.5, " 1 2 3 "},
    {"Color", kColor, 0.25, " 0.75 0 0.25 "},
    {"NormalNotRenormalised", kNormal, 0.5, " [  0.5 0.5 0  ] "},
    {"DescendingKeysBelowTheFirstKey", kDescending, 0.5, " 5 "},
    {"UnorderedFractionKeepsTheValue", kScalar, NAN, " 0 "},
};

class FractionTest : public InterpolatorTest, public testing::WithParamInterface<FractionCase>
{
};

TEST_P(FractionTest, SetsValueChanged)
{
    const FractionCase& c = GetParam();
    VrmlNode* node = read_node(c.node);
    ASSERT_NE(node, nullptr);
    // Capturing starts after the node is read, so the check for empty output covers the event
    // alone.
    CapturedOutput output;
    EXPECT_EQ(value_at(node, c.fraction), c.value);
    output.finish();
    EXPECT_EQ(output.out, "");
}

INSTANTIATE_TEST_SUITE_P(Interpolators, FractionTest, testing::ValuesIn(kFractionCases),
                         [](const testing::TestParamInfo<FractionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InterpolatorTest, EventsOnOtherFieldsAreReportedAsId3)
{
    VrmlNode* node = read_node(kScalar);
    SFFloat value(4);
    CapturedOutput output;
    node->event_in(3, &value);
    node->event_in(7, &value);
    node->event_in(-1, &value);
    output.finish();
    // Every message carries the id that the event was sent to. Field 3 is reported although its
    // value is stored.
    EXPECT_EQ(output.out,
              "Event error: unknown field id 3 in node ScalarInterpolator\n"
              "Event error: unknown field id 7 in node ScalarInterpolator\n"
              "Event error: unknown field id -1 in node ScalarInterpolator\n");
    // The event on value_changed itself was stored.
    EXPECT_EQ(node->get_field(3)->text(), " 4 ");
}

TEST_F(InterpolatorTest, EmptyKeysKeepTheValue)
{
    // Without keys the one key value is not used either: the result is the initial 0 0 0 and not 1
    // 2 3.
    VrmlNode* node = read_node("PositionInterpolator { keyValue [1 2 3] }");
    EXPECT_EQ(value_at(node, 0.5), " 0 0 0 ");
}

TEST_F(InterpolatorTest, ShortKeyValueListsAreReportedAndChangeNothing)
{
    // Each node has fewer values than its keys need: two for three, one for two, none for two, and
    // two points for three keys.
    const char* nodes[] = {
        "ScalarInterpolator { key [0 1 2] keyValue [10 20] }",
        "OrientationInterpolator { key [0 1] keyValue [0 1 0 1] }",
        "PositionInterpolator { key [0 1] }",
        "CoordinateInterpolator { key [0 1 2] keyValue [1 1 1, 2 2 2] }",
    };
    for (const char* text : nodes) {
        SCOPED_TRACE(text);
        VrmlNode* node = read_node(text);
        // The initial text differs from class to class, so it is read from the node instead of
        // being written out here.
        std::string before = node->get_field(3)->text();
        CapturedOutput output;
        // For the lists with a key of 2, 1.5 falls between keys; for the others it is past the
        // last key, as 5 is for all four. Both paths have to notice the short list, hence the
        // message twice.
        EXPECT_EQ(value_at(node, 1.5), before);
        EXPECT_EQ(value_at(node, 5), before);
        output.finish();
        std::string line =
            std::string("Event error: too few key values in node ") + node->type_name + "\n";
        EXPECT_EQ(output.out, line + line);
    }
}

}  // namespace
