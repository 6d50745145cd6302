// Events delivered to nodes: the default handler, Material's range check,
// bindable nodes, the texture list, and a route cascade that animates a
// Transform.

#include "vrml/nodes/AppearanceNodes.h"
#include "vrml/nodes/BindableNodes.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/nodes/SensorNodes.h"
#include "vrml/nodes/TextureList.h"
#include "vrml/scene/read_scene.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EventTest = VrmlTest;

// Field ids 0 to 5 are stored; 6 is the first one past them. Both events are captured together, so
// the single message also shows that id 5 was accepted silently.
TEST_F(EventTest, MaterialStoresItsSixFieldsOnly)
{
    Material material;
    SFFloat value(0.5);
    CapturedOutput output;
    material.event_in(5, &value);
    material.event_in(6, &value);
    output.finish();
    EXPECT_EQ(material.get_field(5)->text(), " 0.5 ");
    EXPECT_EQ(output.out, "Event error: unknown field id 6 in node Material\n");
    EXPECT_EQ(material.field_count(), 6);
}

TEST_F(EventTest, SetBindIsStoredAndBindsNothing)
{
    Viewpoint viewpoint;
    Fog fog;
    std::vector<std::string> before;
    // Starts at 1 because field 0 is the one the event changes. The other texts are kept to show
    // that binding has no side effect on them.
    for (int i = 1; i < viewpoint.field_count(); i++)
        before.push_back(viewpoint.get_field(i)->text());
    SFBool on(1);
    viewpoint.event_in(0, &on);
    fog.event_in(3, &on);
    EXPECT_EQ(viewpoint.get_field(0)->text(), " TRUE ");
    EXPECT_EQ(fog.get_field(3)->text(), " TRUE ");
    for (int i = 1; i < viewpoint.field_count(); i++)
        EXPECT_EQ(viewpoint.get_field(i)->text(), before[i - 1]) << i;
}

// An event is stored in the field it names, even if that field is one the sensor would normally
// send from, such as isActive.
TEST_F(EventTest, DataSensorsStoreEventsEvenOnEventOuts)
{
    std::vector<VrmlNode*> nodes;
    read_scene_text("TouchSensor { } PlaneSensor { } SphereSensor { } CylinderSensor { } "
                    "ProximitySensor { } VisibilitySensor { }",
                    &nodes);
    ASSERT_EQ(nodes.size(), 6u);
    SFBool on(1);
    nodes[0]->event_in(4, &on);  // TouchSensor isActive
    EXPECT_EQ(nodes[0]->get_field(4)->text(), " TRUE ");
    SFVec3f point(1, 2, 3);
    for (VrmlNode* node : nodes) {
        int index = node->fields->index_of("trackPoint_changed");
        if (index < 0)
            index = node->fields->index_of("center");
        // index_of gives -1 for a missing name, so a sensor with neither of the two point fields
        // is passed over.
        if (index < 0)
            continue;
        node->event_in(index, &point);
        EXPECT_EQ(node->get_field(index)->text(), " 1 2 3 ") << node->type_name;
    }
}

TEST_F(EventTest, TextureListAndGreyPixels)
{
    EXPECT_EQ(find_texture("a.png"), -1);
    ImageTexture first;
    ImageTexture second;
    second.field_at<MFString>(2)->append(new SFString("a.png"));
    // The list holds bare pointers to the two local textures, so it has to be cleared before they
    // go out of scope. The first has no matching name, which is why the search returns 1; names
    // are compared with regard to case.
    texture_list() = {&first, &second};
    EXPECT_EQ(find_texture("a.png"), 1);
    EXPECT_EQ(find_texture("A.png"), -1);
    texture_list().clear();

    std::unique_ptr<unsigned char[]> pixels = make_grey_pixels();
    for (int i = 0; i < kGreyPixelBytes; i++)
        EXPECT_EQ(pixels[i], 128) << i;
}

// Queues every route of the load once and delivers them, in reading order.
void deliver_routes()
{
    // Each route is delivered before the next one is queued. The order matters: Clock's fraction
    // has to reach Path first, so that the second route carries the position of this frame to Box
    // and not that of the frame before.
    for (const std::unique_ptr<Route>& route : vrml_state().routes) {
        vrml_state().pending_events.push_back(route.get());
        process_pending_events();
    }
}

TEST_F(EventTest, RoutedTimeSensorMovesATransform)
{
    std::vector<VrmlNode*> nodes;
    read_scene_text(
        "DEF Clock TimeSensor { cycleInterval 2 loop TRUE }\n"
        "DEF Path PositionInterpolator { key [0 1] keyValue [0 0 0, 4 0 -2] }\n"
        "DEF Box Transform { }\n"
        "ROUTE Clock.fraction_changed TO Path.set_fraction\n"
        "ROUTE Path.value_changed TO Box.set_translation\n",
        &nodes);
    ASSERT_EQ(nodes.size(), 3u);
    ASSERT_EQ(vrml_state().routes.size(), 2u);
    TimeSensor* clock = static_cast<TimeSensor*>(nodes[0]);
    const int translation = nodes[2]->fields->index_of("translation");
    // The cycle lasts 2 seconds, so time 0.5 is a fraction of 0.25, and a quarter of the way from
    // 0 0 0 to 4 0 -2 is 1 0 -0.5. In the same way 1.5 gives 0.75 and 3 0 -1.5.
    struct {
        double time;
        const char* translation;
    } frames[] = {{0, " 0 0 0 "}, {0.5, " 1 0 -0.5 "}, {1.5, " 3 0 -1.5 "}, {2.5, " 4 0 -2 "}};
    for (const auto& frame : frames) {
        // The time is written straight into the sensor, so the frames do not depend on a real
        // clock. The update then turns it into the fraction that the routes carry on.
        clock->field_at<SFTime>(8)->value = frame.time;
        EXPECT_EQ(update_time_sensors(), 1);
        deliver_routes();
        EXPECT_EQ(nodes[2]->get_field(translation)->text(), frame.translation) << frame.time;
    }
}

}  // namespace
