#pragma once

class VrmlNode;

// A resolved ROUTE: from one node's field to another's, by field index.
struct Route {
    VrmlNode* from_node;
    VrmlNode* to_node;
    int from_field;
    int to_field;
};

// Reads "<node>.<field> TO <node>.<field>" after the word ROUTE. The node
// names are looked up in the DEF table; the from field may carry
// "_changed", the to field "set_". An unresolved route is dropped quietly;
// a resolved one goes to its source field's add_route.
void parse_route();

// Delivers every queued route record through its target's event_in, in
// queue order (records queued meanwhile included). 1 when any was delivered.
int process_pending_events();
// One tick of every time sensor; the OR of their results.
int update_time_sensors();
// The pointer button state to every touch sensor; the OR of their results.
int update_touch_sensors(int pressed);
