#pragma once
// Internal to the VrmlScript interpreter: the values made while scripts run
// and the bounds that keep a script from running away.

#include <memory>
#include <vector>

class Field;

// A script call stops after this many statements, loop rounds and function
// calls in all, counted from the outermost call; loops end there with no
// value and calls give none.
const long kMaxScriptSteps = 50000;
// Calls nested deeper than this give no value (recursion without end);
// reported once per outermost call.
const int kMaxCallDepth = 50;

// Values an evaluation makes (operator results, constructed values) belong
// here: nobody else keeps them beyond the statement that made them, since
// assignments copy. A scope frees what was made since it opened.
struct VsRunState {
    std::vector<std::unique_ptr<Field>> values;
    // Values that expressions may still point at but no variable holds any
    // more (a parameter's own field when its binding ends); freed when the
    // outermost scope closes.
    std::vector<std::unique_ptr<Field>> retired;
    int open_scopes = 0;
    int call_depth = 0;
    long steps = 0;
    bool step_limit_reported = false;
    bool call_limit_reported = false;

    VsRunState();
    ~VsRunState();
};

// The state of the running script; part of the library's state.
VsRunState& vs_run_state();

// Hands a value made during evaluation to the run state; returns it.
Field* keep_value(Field* value);
// Keeps a value that is no longer held by a variable until the outermost
// scope closes.
void retire_value(Field* value);

// Frees the values made while it was open (and, as the outermost, the
// retired ones and the step count).
class VsValueScope
{
public:
    VsValueScope();
    ~VsValueScope();
    VsValueScope(const VsValueScope&) = delete;
    VsValueScope& operator=(const VsValueScope&) = delete;

private:
    size_t mark_;
};

// Counts one step; false (after one message per outermost call) once the
// budget is spent.
bool take_script_step();
