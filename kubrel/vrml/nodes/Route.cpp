/*
 * Connects node fields by name while a scene is read, then carries events along these connections.
 * parse_route turns a ROUTE statement into a Route record held by its source field;
 * process_pending_events takes such records off the queue in vrml_state and hands the source field
 * to the target node. The two sensor loops pass on a clock step or a button state and tell whether
 * anything was sent.
 */
#include "vrml/nodes/Route.h"

#include "vrml/fields/Field.h"
#include "vrml/nodes/SensorNodes.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/vrml_state.h"

#include <string>

void parse_route()
{
    VrmlFile& file = token_file();
    char from_name[Tokenfile::token_size];
    char from_field[Tokenfile::token_size];
    char to_name[Tokenfile::token_size];
    char to_field[Tokenfile::token_size];
    file.get_token(from_name, 1);
    file.expect_token(".");
    file.get_token(from_field, 0);
    file.expect_token("TO");
    file.get_token(to_name, 1);
    file.expect_token(".");
    file.get_token(to_field, 0);

    const DEFTable& table = vrml_state().def_table;
    VrmlNode* from = table.find(from_name, kAnyNodeType);
    VrmlNode* to = table.find(to_name, kAnyNodeType);
    if (!from || !to)
        return;
    int from_index = from->fields->index_of(from_field);
    // The exact name goes first, so a TimeSensor's fraction_changed finds the eventOut of that
    // name; startTime_changed is in no row of its table and is cut to startTime.
    if (from_index < 0) {
        std::string name = from_field;
        size_t changed = name.find("_changed");
        if (changed != std::string::npos) {
            name.resize(changed);
            from_index = from->fields->index_of(name.c_str());
        }
    }
    int to_index = to->fields->index_of(to_field);
    if (to_index < 0 && std::string(to_field).compare(0, 4, "set_") == 0)
        to_index = to->fields->index_of(to_field + 4);
    if (from_index < 0 || to_index < 0)
        return;
    from->get_field(from_index)->add_route(new Route{from, to, from_index, to_index});
}

int process_pending_events()
{
    std::deque<Route*>& queue = vrml_state().pending_events;
    int delivered = 0;
    while (!queue.empty()) {
        // A record carries no value: the source field is read at delivery, so two queued records
        // of one field both hand on what it holds by then.
        Route* route = queue.front();
        queue.pop_front();
        route->to_node->event_in(route->to_field, route->from_node->get_field(route->from_field));
        delivered = 1;
    }
    return delivered;
}

int update_time_sensors()
{
    int sent = 0;
    for (VrmlNode* node : vrml_state().time_sensors)
        sent |= static_cast<TimeSensor*>(node)->tick();
    return sent;
}

int update_touch_sensors(int pressed)
{
    int sent = 0;
    for (VrmlNode* node : vrml_state().touch_sensors)
        sent |= static_cast<TouchSensor*>(node)->set_pressed(pressed);
    return sent;
}
